#include "framework/media_permission.hpp"

#include <string_view>

#include "framework/ipc_protocol.hpp"

namespace velmo {
bool grant_capture(const CaptureRequest& request) {
  return request.audio && !request.video && !request.display && is_app_page(request.page_uri);
}

}  // namespace velmo
