#include "framework/app_origin.hpp"

#include "context/content_type.hpp"
#include "framework/encoding.hpp"

namespace velmo {

std::string app_origin_path(const SchemeRequest& request) {
  std::string path = request.path.substr(0, request.path.find('?'));
  if (auto decoded = percent_decode(path)) path = std::move(*decoded);
  return path;
}

SchemeResponse serve_app_origin(const AppContext& context, const SchemeRequest& request) {
  std::string path = app_origin_path(request);
  const auto* table = context.assets;
  const assets::AssetEntry* entry = table ? table->resolve(path) : nullptr;
  if (!entry) return SchemeResponse{404, {}, "asset not found: " + path};
  auto plain = assets::decompress(table->stored(*entry), entry->plain_size);
  if (!plain) return SchemeResponse{500, {}, "asset not found: " + path};
  SchemeResponse response;
  std::string type = content_type_for(entry->key, *plain);
  response.headers.emplace_back("Content-Type", type);
  if (type == "text/html")
    response.headers.emplace_back("Content-Security-Policy",
                                  csp_text(context.csp, context.script_digests_for(entry->key)));
  response.body = std::move(*plain);
  return response;
}

}  // namespace velmo
