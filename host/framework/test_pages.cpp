#include "framework/test_pages.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "context/content_type.hpp"

namespace velmo {

std::optional<SchemeResponse> serve_test_page(const std::string& root, const std::string& path,
                                              const CspPolicy& csp) {
  std::string_view prefix = kTestPagesPrefix;
  if (root.empty() || path.rfind(prefix, 0) != 0) return std::nullopt;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  if (ec) return SchemeResponse{404, {}, "no test pages"};
  fs::path file = fs::weakly_canonical(base / path.substr(prefix.size()), ec);
  auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (ec || end != base.end() || !fs::is_regular_file(file, ec))
    return SchemeResponse{404, {}, "test page not found"};
  std::ifstream in(file, std::ios::binary);
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  SchemeResponse response;
  std::string type = content_type_for(file.string(), body);
  response.headers.emplace_back("Content-Type", type);
  if (type == "text/html")
    response.headers.emplace_back("Content-Security-Policy", csp_text(csp, {}));
  response.body = std::move(body);
  return response;
}

}  // namespace velmo
