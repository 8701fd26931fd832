#pragma once

#include "context/app_context.hpp"
#include "platform/scheme.hpp"

namespace velmo {

// The answer of the application's own origin: the embedded asset the path
// names (or the page), with the content-security policy on HTML answers.
SchemeResponse serve_app_origin(const AppContext& context, const SchemeRequest& request);

}  // namespace velmo
