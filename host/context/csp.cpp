#include "context/csp.hpp"

#include <string_view>

#include "context/constants.hpp"

namespace velmo {
namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string> sources;
};

// The one table both policies come from.
std::vector<Directive> directive_table() {
  using namespace std::string_literals;
  return {
      {"base-uri", {"'none'"}},
      {"connect-src",
       {"'self'", "ipc:", "http://ipc.localhost", "bvfile:", "http://bvfile.localhost",
        "wss://"s + channel::DEV_API_HOST, "wss://"s + channel::PROD_API_HOST,
        "ws://localhost:4100"}},
      {"default-src", {"'self'"}},
      {"font-src", {"'self'", "data:"}},
      {"form-action", {"'none'"}},
      {"frame-src", {channel::RELEASE_ORIGIN, "bvfile:", "http://bvfile.localhost"}},
      {"img-src", {"'self'", "data:", "blob:", "https:", "bvfile:", "http://bvfile.localhost"}},
      {"media-src", {"'self'", "blob:", "bvfile:", "http://bvfile.localhost"}},
      {"object-src", {"'none'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"worker-src", {"'self'", "blob:"}},
  };
}

}  // namespace

CspPolicy production_csp() {
  CspPolicy policy;
  for (auto& d : directive_table()) policy.emplace(d.name, d.sources);
  return policy;
}

CspPolicy development_csp() {
  CspPolicy policy = production_csp();
  auto& connect = policy["connect-src"];
  connect.push_back("ws://localhost:1420");
  connect.push_back("http://localhost:1420");
  policy["script-src"] = {"'self'", "'unsafe-inline'", "'wasm-unsafe-eval'"};
  return policy;
}

std::string csp_text(const CspPolicy& policy,
                     const std::vector<std::string>& extra_script_sources) {
  std::string text;
  for (const auto& [name, sources] : policy) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& s : sources) text += " " + s;
    if (name == "script-src")
      for (const auto& s : extra_script_sources) text += " " + s;
  }
  return text;
}

}  // namespace velmo
