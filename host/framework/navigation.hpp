#pragma once

#include <string_view>

namespace velmo {

// Which addresses the main view hands to the system's handler instead of
// showing them. A page it may not show, whether refused or unreachable:
// web addresses only.
bool hands_page_to_system(std::string_view target);

// A link the user followed out of the app, or a new window asked for: web,
// mail and telephone addresses.
bool hands_link_to_system(std::string_view target);

}  // namespace velmo
