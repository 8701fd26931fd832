#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo::os {

// The text upper-cased by Unicode's rules ("poſt" is "POST"); nothing when
// it is not UTF-8.
std::optional<std::string> unicode_upper(std::string_view text);

// What a check needs of an absolute URI (RFC 3986): its scheme as written,
// and whether it names a host. Nothing when the text is no such URI.
struct UriParts {
  std::string scheme;
  bool has_host = false;
};
std::optional<UriParts> uri_parts(std::string_view text);

}  // namespace velmo::os
