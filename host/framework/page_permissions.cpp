#include "framework/page_permissions.hpp"

#include "framework/ipc_protocol.hpp"

namespace velmo {

bool grant_capture(const CaptureRequest& request) {
  return request.audio && !request.video && !request.display && is_app_page(request.page_uri);
}

std::vector<std::string> notification_origins() {
  return {APP_ORIGIN};
}

bool grant_notifications() {
  return true;
}

}  // namespace velmo
