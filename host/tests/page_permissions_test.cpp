// Which capture requests of a page the host grants.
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

}  // namespace
}  // namespace velmo
