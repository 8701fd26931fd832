#pragma once

#include "framework/command.hpp"
#include "framework/runtime.hpp"
#include "os/app.hpp"

namespace velmo {

// The user the stored token signs in, or null; forgets a token the service
// no longer accepts.
Task<Reply> auth_session(App& app, Invocation inv);

// Ends the service's session (when there is a token) and always forgets the token.
Task<Reply> auth_sign_out(App& app, Invocation inv);

}  // namespace velmo
