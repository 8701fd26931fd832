#include <gtest/gtest.h>

#include "commands/notify/notification_commands.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::call;
using testing::FakeApp;

constexpr char kMacOnly[] = "native notifications are macOS-only; use the plugin";

TEST(NotificationCommands, StatusIsAlwaysAuthorized) {
  FakeApp app;
  for (int i = 0; i < 3; ++i) {
    Reply r = call(app, "notification_status");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.dump(), "\"authorized\"");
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

TEST(NotificationCommands, EveryValidSendAnswersThatItIsMacOnly) {
  FakeApp app;
  Json base{{"title", "Hi"},
            {"body", nullptr},
            {"sound", false},
            {"soundName", "velmo-ping.wav"},
            {"link", "velmo://message/ws-1/m-2"}};
  std::vector<Json> calls{base, {{"title", ""}}};
  for (const char* name : {"velmo-.wav", "velmo-Ping.wav", "ping.wav", "velmo-ping.mp3"}) {
    Json j = base;
    j["soundName"] = name;
    calls.push_back(j);
  }
  for (const char* link : {"velmo://message/ws-1", "https://x.test/", ""}) {
    Json j = base;
    j["link"] = link;
    calls.push_back(j);
  }
  for (const auto& args : calls) {
    Reply r = call(app, "native_notification_send", args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kMacOnly) << args;
  }
  EXPECT_TRUE(app.window_.calls.empty());
  EXPECT_TRUE(app.events.empty());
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
