#pragma once

#include <string_view>

namespace velmo {

// Message links: "velmo://message/<workspace id>/<message id>", each id 1 to
// 64 ASCII letters, digits or "-", any number of trailing "/".
bool is_message_link(std::string_view text);

}  // namespace velmo
