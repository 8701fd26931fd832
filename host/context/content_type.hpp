#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The MIME type of an asset: recognised from the bytes' signature first,
// then from the path's extension; "application/octet-stream" otherwise.
std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace velmo
