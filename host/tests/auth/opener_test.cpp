#include <gtest/gtest.h>

#include "plugins.hpp"
#include "tests/fake_app.hpp"

namespace velmo {
namespace {

// The scope's table of URLs lives with the grant's tests.

TEST(Opener, RefusedUrlsOpenNothing) {
  testing::FakeApp app;
  for (const char* url : {"file:///etc/passwd", "bvfile://localhost/x"}) {
    Invocation inv;
    inv.name = "plugin:opener|open_url";
    inv.args = {{"url", url}};
    inv.window = "main";
    inv.local = true;
    std::optional<Reply> reply;
    Responder respond = [&](Reply r) { reply = std::move(r); };
    ASSERT_TRUE(plugin_handler(app, inv, respond));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, std::string("Not allowed to open url ") + url);
  }
  Invocation missing;
  missing.name = "plugin:opener|open_url";
  missing.window = "main";
  missing.local = true;
  std::optional<Reply> reply;
  Responder respond = [&](Reply r) { reply = std::move(r); };
  ASSERT_TRUE(plugin_handler(app, missing, respond));
  EXPECT_FALSE(reply->ok);
  EXPECT_TRUE(app.desktop_.calls().empty());
}

TEST(Opener, AUrlInScopeGoesToTheDesktop) {
  testing::FakeApp app;
  Invocation inv;
  inv.name = "plugin:opener|open_url";
  inv.args = {{"url", "https://torvane.example/help"}};
  inv.window = "main";
  inv.local = true;
  std::optional<Reply> reply;
  Responder respond = [&](Reply r) { reply = std::move(r); };
  ASSERT_TRUE(plugin_handler(app, inv, respond));
  EXPECT_TRUE(reply->ok) << reply->error;
  EXPECT_EQ(app.desktop_.calls(), std::vector<std::string>{"uri https://torvane.example/help"});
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
