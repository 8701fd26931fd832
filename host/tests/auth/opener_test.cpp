#include <gtest/gtest.h>

#include "plugins.hpp"
#include "tests/fake_app.hpp"

namespace velmo {
namespace {

TEST(Opener, UrlScope) {
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"https://torvane.example/a?b=c", true},
      {"http://localhost:4100/x", true},
      {"mailto:ana@velmo.test", true},
      {"tel:+4912345", true},
      {"HTTPS://torvane.example/", true},
      {"MailTo:ana@velmo.test", true},
      {"file:///etc/passwd", false},
      {"velmo://message/w/m", false},
      {"javascript:alert(1)", false},
      {"ftp://x.test/f", false},
      {"http:x.test", false},
      {"https:/x.test", false},
      {"httpsx://x.test", false},
      {" https://x.test", false},
      {"https://x.test/\na", false},
      {"mailto", false},
      {"", false},
      {"/relative/path", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_url_allowed(c.url), c.allowed) << c.url;
}

TEST(Opener, RefusedUrlsOpenNothing) {
  testing::FakeApp app;
  for (const char* url : {"file:///etc/passwd", "bvfile://localhost/x"}) {
    Invocation inv;
    inv.name = "plugin:opener|open_url";
    inv.args = {{"url", url}};
    std::optional<Reply> reply;
    Responder respond = [&](Reply r) { reply = std::move(r); };
    ASSERT_TRUE(plugin_handler(app, inv, respond));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, std::string("Not allowed to open url ") + url);
  }
  Invocation missing;
  missing.name = "plugin:opener|open_url";
  std::optional<Reply> reply;
  Responder respond = [&](Reply r) { reply = std::move(r); };
  ASSERT_TRUE(plugin_handler(app, missing, respond));
  EXPECT_FALSE(reply->ok);
}

// The failure body the page's bridge is tested with: written as given, and
// only in a WebDriver run.
TEST(Plugins, WrittenFailureOnlyUnderAutomation) {
  testing::FakeApp app;
  Invocation inv;
  inv.name = "plugin:automation|fail";
  inv.args = {{"body", ""}};
  std::optional<Reply> reply;
  Responder respond = [&](Reply r) { reply = std::move(r); };
  EXPECT_FALSE(plugin_handler(app, inv, respond));
  set_automation(true);
  for (const char* body : {"", "{\"message\":\"x\"}", "\"text\""}) {
    inv.args = {{"body", body}};
    ASSERT_TRUE(plugin_handler(app, inv, respond));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->failure_text(), body);
  }
  set_automation(false);
  EXPECT_EQ(Reply::failure("Files up to 500 MB.").failure_text(), "\"Files up to 500 MB.\"");
}

}  // namespace
}  // namespace velmo
