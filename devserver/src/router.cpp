#include "router.hpp"

#include "util.hpp"

namespace devserver {

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t pos = 1;
  if (path.empty() || path[0] != '/') return parts;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return parts;
}

void Router::add(std::string method, std::string pattern, Handler handler) {
  routes_.push_back({std::move(method), split_path(pattern), std::move(handler)});
}

const Handler* Router::match(Request& req, bool& path_known) const {
  auto parts = split_path(req.path);
  path_known = false;
  for (const auto& route : routes_) {
    if (route.segments.size() != parts.size()) continue;
    std::map<std::string, std::string> params;
    bool ok = true;
    for (std::size_t i = 0; i < parts.size() && ok; ++i) {
      const auto& seg = route.segments[i];
      if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
        std::string value = percent_decode(parts[i], false);
        if (value.empty()) ok = false;
        params[seg.substr(1, seg.size() - 2)] = value;
      } else if (seg != parts[i]) {
        ok = false;
      }
    }
    if (!ok) continue;
    path_known = true;
    if (route.method != req.method()) continue;
    req.params = std::move(params);
    return &route.handler;
  }
  return nullptr;
}

}  // namespace devserver
