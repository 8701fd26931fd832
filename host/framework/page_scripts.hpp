#pragma once

#include <string>
#include <vector>

namespace velmo {

// Scripts the host places into every page before the page's own scripts.
// The web view injects them as user scripts, which the page's content-security
// policy does not govern, so script-src needs no digest of them.
const std::vector<std::string>& page_scripts();

}  // namespace velmo
