#pragma once

#include <string>

namespace velmo {

// A page's request for capture devices, as the web view reports it.
struct CaptureRequest {
  std::string page_uri;  // the page of the web view that asks
  bool audio = false;
  bool video = false;
  bool display = false;  // the screen or a window
};

// Voice notes need the microphone, and nothing else does: the application's
// own page gets the microphone alone; a camera, the screen and every other
// page are refused.
bool grant_capture(const CaptureRequest& request);

}  // namespace velmo
