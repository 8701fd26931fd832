#include "service/http_status_text.hpp"

// Beast's status header uses Boost's string_view, whose stream output needs
// the stream declared first.
#include <ostream>

#include <boost/beast/http/status.hpp>

#include <optional>

namespace velmo {
namespace {

namespace http = boost::beast::http;

// The standard reason phrase: Beast's, but for the codes its table lacks,
// and none for the ones it names that no standard does (a proxy's own).
std::optional<std::string> reason_phrase(std::uint16_t status) {
  switch (status) {
    case 103:
      return "Early Hints";
    case 418:
      return "I'm a teapot";
    case 425:
      return "Too Early";
    case 444:
    case 499:
    case 599:
      return std::nullopt;
    default:
      break;
  }
  if (http::int_to_status(status) == http::status::unknown) return std::nullopt;
  return std::string(http::obsolete_reason(static_cast<http::status>(status)));
}

}  // namespace

std::string http_status_text(std::uint16_t status) {
  return "HTTP " + std::to_string(status) + " " +
         reason_phrase(status).value_or("<unknown status code>");
}

}  // namespace velmo
