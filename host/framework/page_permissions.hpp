#pragma once

#include <string>
#include <vector>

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

// The page's notification permission reads as granted without asking: the
// origins granted before any page loads (the application's own), and
// whether a page that asks anyway is granted (it is; the user is never
// asked).
std::vector<std::string> notification_origins();
bool grant_notifications();

}  // namespace velmo
