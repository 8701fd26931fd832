// Which capture requests of a page the host grants, and its notifications.
#include <gtest/gtest.h>

#include <string>

#include "framework/page_permissions.hpp"

namespace velmo {
namespace {

TEST(CapturePermission, OnlyTheMicrophoneOfTheAppsOwnPage) {
  struct Case {
    const char* what;
    CaptureRequest request;
    bool granted;
  } cases[] = {
      {"microphone, own page", {"app://localhost/index.html", true, false, false}, true},
      {"microphone, own page with a query", {"app://localhost/?x=1", true, false, false}, true},
      {"microphone, own origin bare", {"app://localhost", true, false, false}, true},
      {"camera", {"app://localhost/index.html", false, true, false}, false},
      {"microphone and camera", {"app://localhost/index.html", true, true, false}, false},
      {"screen", {"app://localhost/index.html", false, false, true}, false},
      {"screen with its sound", {"app://localhost/index.html", true, false, true}, false},
      {"nothing named", {"app://localhost/index.html", false, false, false}, false},
      {"another origin", {"https://example.com/", true, false, false}, false},
      {"a media file",
       {"bvfile://localhost/workspaces/w/chat/messages/m/file", true, false, false},
       false},
      {"a look-alike host", {"app://localhost.evil/", true, false, false}, false},
      {"another port", {"app://localhost:81/", true, false, false}, false},
      {"no page", {"", true, false, false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(grant_capture(c.request), c.granted) << c.what;
}

// The origin of an address, as a web view compares them: scheme, host and port.
std::string origin_of(const std::string& uri) {
  const size_t authority = uri.find("://");
  if (authority == std::string::npos) return "";
  return uri.substr(0, uri.find_first_of("/?#", authority + 3));
}

// The page's own origin shows notifications without asking; no other is
// granted ahead.
TEST(NotificationPermission, TheAppOriginIsGrantedBeforeAnyPageLoads) {
  auto granted = [](const std::string& page) {
    for (const auto& origin : notification_origins())
      if (origin_of(origin) == origin_of(page)) return true;
    return false;
  };
  struct Case {
    const char* page;
    bool granted;
  } cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/index.html?x=1#y", true},
      {"https://example.com/", false},
      {"bvfile://localhost/workspaces/w/chat/messages/m/file", false},
      {"app://localhost.evil/", false},
      {"app://localhost:81/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(granted(c.page), c.granted) << c.page;
  EXPECT_TRUE(grant_notifications());
}

}  // namespace
}  // namespace velmo
