#pragma once

#include <string>
#include <vector>

namespace velmo {

// Scripts the host places into every page before the page's own scripts.
const std::vector<std::string>& page_scripts();

// 'sha256-…' digests of `page_scripts()`, for script-src.
std::vector<std::string> page_script_digests();

}  // namespace velmo
