#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class App;

// A request of the web view to one of the program's URL schemes.
struct SchemeRequest {
  std::string method;
  std::string uri;                             // the whole URL
  std::string path;                            // its path, percent-encoded as it came
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;

  const std::string* header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;
  // Kept until the web view has taken the whole body: what bounds the
  // bodies in flight is released only then.
  std::shared_ptr<void> hold;
};

// Finishes the request; safe to call from any thread, exactly once.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(App&, SchemeRequest, SchemeResponder)>;

}  // namespace velmo
