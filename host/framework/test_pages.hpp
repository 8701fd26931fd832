#pragma once

#include <optional>
#include <string>

#include "context/csp.hpp"
#include "framework/scheme.hpp"

namespace velmo {

// Test pages of the web client that are never in the asset table: in builds
// that allow automation, a WebDriver run may name a folder whose files the
// app scheme serves under this prefix, on the program's own origin and with
// its policy, so they can call host commands as the program's page does.
inline constexpr char kTestPagesPrefix[] = "/_test/";

// The answer for a decoded app-scheme path under the prefix, or nothing when
// the path lies elsewhere. Paths that leave the folder are not found.
std::optional<SchemeResponse> serve_test_page(const std::string& root, const std::string& path,
                                              const CspPolicy& csp);

}  // namespace velmo
