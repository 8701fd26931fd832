#pragma once

#include <string>

#include "context/app_context.hpp"
#include "framework/scheme.hpp"

namespace velmo {

// The decoded path of a request to the application's own origin, without its query.
std::string app_origin_path(const SchemeRequest& request);

// The answer of the application's own origin: the embedded asset the path
// names (or the page), with the content-security policy on HTML answers.
SchemeResponse serve_app_origin(const AppContext& context, const SchemeRequest& request);

}  // namespace velmo
