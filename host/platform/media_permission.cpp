#include "platform/media_permission.hpp"

#include <string_view>

#include "platform/ipc_protocol.hpp"

namespace velmo {
namespace {

bool is_app_page(std::string_view uri) {
  const std::string_view origin = APP_ORIGIN;
  if (uri.substr(0, origin.size()) != origin) return false;
  // "app://localhost.evil" or "app://localhost:81" is another origin.
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

}  // namespace

bool grant_capture(const CaptureRequest& request) {
  return request.audio && !request.video && !request.display && is_app_page(request.page_uri);
}

}  // namespace velmo
