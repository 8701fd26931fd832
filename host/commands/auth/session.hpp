#pragma once

#include "platform/app.hpp"
#include "platform/command.hpp"

namespace velmo {

// The user the stored token signs in, or null; forgets a token the service
// no longer accepts.
Reply auth_session(App& app, const Invocation& inv);

// Ends the service's session (when there is a token) and always forgets the token.
Reply auth_sign_out(App& app, const Invocation& inv);

}  // namespace velmo
