#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace velmo {

// A content-security policy: directive name → its sources. The order of the
// directives in the written text carries no meaning.
using CspPolicy = std::unordered_map<std::string, std::vector<std::string>>;

CspPolicy production_csp();
CspPolicy development_csp();

// "name src src; name src ..." with `extra_script_sources` appended to script-src.
std::string csp_text(const CspPolicy& policy,
                     const std::vector<std::string>& extra_script_sources = {});

}  // namespace velmo
