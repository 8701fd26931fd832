#include <gtest/gtest.h>

#include <algorithm>

#include "commands/notify/notification_commands.hpp"
#include "commands/shell/links.hpp"
#include "framework/dispatch.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::call;
using testing::FakeApp;
using testing::json_call;

// The status says what the desktop can do: show notifications while it has
// a notification service, none without one.
TEST(NotificationCommands, StatusSaysWhetherTheDesktopHasANotificationService) {
  struct Case {
    bool service;
    const char* status;
  } cases[] = {{true, "\"authorized\""}, {false, "\"unsupported\""}};
  for (const auto& c : cases) {
    FakeApp app;
    app.notifier_.service = c.service;
    for (int i = 0; i < 2; ++i) {
      Reply r = call(app, "notification_status");
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.dump(), c.status);
    }
    EXPECT_TRUE(app.notifier_.shown.empty());
  }
}

TEST(NotificationCommands, PermissionIsTrueAndShowsNothing) {
  FakeApp app;
  for (bool prompt : {false, true}) {
    Reply r = call(app, "native_notification_permission", {{"prompt", prompt}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, true);
  }
  struct Case {
    Json args;
    std::string reason;
  } bad[] = {
      {Json::object(), "command native_notification_permission missing required key prompt"},
      {{{"prompt", nullptr}}, "command native_notification_permission missing required key prompt"},
      {{{"prompt", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
      {{{"prompt", 1}}, "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : bad) {
    Reply r = call(app, "native_notification_permission", c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              "invalid args `prompt` for command `native_notification_permission`: " + c.reason);
  }
  EXPECT_TRUE(app.window_.calls.empty());
  EXPECT_TRUE(app.events.empty());
  EXPECT_TRUE(app.desktop_.calls().empty());
}

TEST(NotificationCommands, SendShowsThroughTheNotifierAndAnswersWhatTheDesktopAnswered) {
  struct Case {
    Failure desktop;
    bool ok;
    std::string error;
  } cases[] = {
      {std::nullopt, true, ""},
      {std::string(NO_NOTIFICATION_SERVICE), false, NO_NOTIFICATION_SERVICE},
      {std::string("Too many notifications"), false, "Too many notifications"},
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.notifier_.answer = c.desktop;
    Reply r = call(app, "native_notification_send",
                   {{"title", "Velmo"},
                    {"body", "Notifications are on."},
                    {"sound", false},
                    {"soundName", nullptr},
                    {"link", nullptr}});
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) EXPECT_EQ(r.dump(), "null");
    EXPECT_EQ(r.error, c.error);
    ASSERT_EQ(app.notifier_.shown.size(), 1u);
    EXPECT_EQ(app.notifier_.shown[0].notice.title, "Velmo");
    EXPECT_EQ(app.notifier_.shown[0].notice.body, "Notifications are on.");
  }
}

TEST(NotificationCommands, SendWaitsForTheDesktopsAnswer) {
  FakeApp app;
  app.notifier_.hold = true;
  std::optional<Reply> answer;
  invoke_handler(app, command_table(), json_call("native_notification_send", {{"title", "Hi"}}),
                 [&answer](Reply r) { answer = std::move(r); });
  ASSERT_EQ(app.notifier_.shown.size(), 1u);
  EXPECT_FALSE(answer);
  EXPECT_EQ(app.notifier_.shown[0].notice.body, "");
  app.notifier_.shown[0].events.answered(std::nullopt);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok);
}

TEST(NotificationCommands, ChoosingASentNotificationBringsTheWindowAndPassesItsLinkOn) {
  for (const char* link : {"velmo://message/ws-1/m-2", "https://x.test/"}) {
    FakeApp app;
    Reply r = call(app, "native_notification_send", {{"title", "Hi"}, {"link", link}});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(app.notifier_.shown.size(), 1u);
    EXPECT_TRUE(app.events.empty());
    app.notifier_.shown[0].events.activated("token-1");
    EXPECT_NE(std::find(app.window_.calls.begin(), app.window_.calls.end(), "token token-1"),
              app.window_.calls.end());
    bool valid = std::string(link).rfind("velmo:", 0) == 0;
    std::vector<std::string> announced;
    for (const auto& [event, payload] : app.events)
      if (event == "deep-link") announced.push_back(payload.dump());
    EXPECT_EQ(announced.size(), valid ? 1u : 0u) << link;
    deep_link_take();
  }
}

TEST(NotificationCommands, SendNamesTheFirstBadKey) {
  FakeApp app;
  auto error = [](const std::string& key, const std::string& reason) {
    return "invalid args `" + key + "` for command `native_notification_send`: " + reason;
  };
  struct Case {
    Json args;
    std::string error;
  } cases[] = {
      {Json::object(),
       error("title", "command native_notification_send missing required key title")},
      {{{"title", 7}, {"sound", "no"}},
       error("title", "invalid type: integer `7`, expected a string")},
      {{{"title", "Hi"}, {"sound", "no"}},
       error("sound", "invalid type: string \"no\", expected a boolean")},
      {{{"title", "Hi"}, {"body", false}, {"sound", "no"}},
       error("body", "invalid type: boolean `false`, expected a string")},
      {{{"title", "Hi"}, {"soundName", 3}, {"link", 4}},
       error("soundName", "invalid type: integer `3`, expected a string")},
      {{{"title", "Hi"}, {"link", Json::array()}},
       error("link", "invalid type: sequence, expected a string")},
  };
  for (const auto& c : cases) {
    Reply r = call(app, "native_notification_send", c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error) << c.args;
  }
}

TEST(NotificationCommands, SoundNamesAndLinksThatFailTheirRuleAreDropped) {
  struct Case {
    const char* name;
    bool valid;
  } names[] = {{"velmo-ping.wav", true},
               {"velmo-a.wav", true},
               {"velmo-.wav", false},
               {"velmo-Ping.wav", false},
               {"velmo-p1ng.wav", false},
               {"velmo-ping.WAV", false},
               {"Velmo-ping.wav", false},
               {"velmo-ping.wav ", false},
               {"velmo-pi/ng.wav", false},
               {"velmo-ping", false},
               {"", false}};
  for (const auto& c : names) EXPECT_EQ(is_sound_file_name(c.name), c.valid) << c.name;

  Invocation inv;
  inv.name = "native_notification_send";
  inv.args = {{"title", "Hi"}, {"soundName", "velmo-Ping.wav"}, {"link", "velmo://message/a"}};
  NativeNotification n = read_native_notification(inv);
  EXPECT_EQ(n.title, "Hi");
  EXPECT_FALSE(n.sound_name);
  EXPECT_FALSE(n.link);
  inv.args = {{"title", "Hi"},
              {"body", "b"},
              {"sound", false},
              {"soundName", "velmo-glass.wav"},
              {"link", "velmo://message/ws-1/m-2/"}};
  n = read_native_notification(inv);
  EXPECT_EQ(n.body, "b");
  EXPECT_EQ(n.sound, false);
  EXPECT_EQ(n.sound_name, "velmo-glass.wav");
  EXPECT_EQ(n.link, "velmo://message/ws-1/m-2/");
}

}  // namespace
}  // namespace velmo
