#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Parses an absolute URL the way web browsers do (the WHATWG URL parser, with
// no base URL) and answers its serialisation; nullopt when the text is not a
// valid URL. The text is UTF-8.
std::optional<std::string> parse_url(std::string_view input);

}  // namespace velmo
