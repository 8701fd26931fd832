// Maps method + path pattern ("/api/workspaces/{ws}/chat/channels") to a handler.
#pragma once

#include "http_types.hpp"

#include <functional>
#include <string>
#include <vector>

namespace devserver {

using Handler = std::function<HttpResponse(Request&)>;

class Router {
 public:
  void add(std::string method, std::string pattern, Handler handler);
  // nullptr when nothing matches; sets `path_known` when the path matched another method.
  const Handler* match(Request& req, bool& path_known) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(std::string_view path);

}  // namespace devserver
