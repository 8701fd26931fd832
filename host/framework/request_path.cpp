#include "framework/request_path.hpp"

namespace velmo {

std::string path_as_written(std::string_view uri) {
  std::string_view rest = uri.substr(0, uri.find('#'));
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::string(rest);
  rest.remove_prefix(colon + 1);
  // The authority, when there is one, ends where the path or the query begins.
  if (rest.substr(0, 2) == "//") {
    const size_t end = rest.find_first_of("/?", 2);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return std::string(rest);
}

}  // namespace velmo
