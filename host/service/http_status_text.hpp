#pragma once

#include <cstdint>
#include <string>

namespace velmo {

// "HTTP 503 Service Unavailable"; "<unknown status code>" stands in for a
// code without a standard reason phrase.
std::string http_status_text(std::uint16_t status);

}  // namespace velmo
