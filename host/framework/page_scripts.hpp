#pragma once

#include <string>
#include <vector>

#include "framework/command.hpp"

namespace velmo {

// Scripts the host places into every page before the page's own scripts.
// The web view injects them as user scripts, which the page's content-security
// policy does not govern, so script-src needs no digest of them.
const std::vector<std::string>& page_scripts();

// The script that hands one event to the page's hub. Events reach the app's
// own page only; the script checks where the page is too, as the view may
// move on before it runs.
std::string event_script(const std::string& event, const Json& payload);

}  // namespace velmo
