#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/shell/commands.hpp"
#include "commands/shell/links.hpp"
#include "commands/shell/tray.hpp"
#include "framework/dispatch.hpp"
#include "lib.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::FakeApp;
using Strings = std::vector<std::string>;

const Strings kShown{"unminimize", "show", "focus"};

std::vector<std::string> events_named(FakeApp& app, const std::string& name) {
  std::vector<std::string> payloads;
  for (const auto& [event, payload] : app.events)
    if (event == name) payloads.push_back(payload.dump());
  return payloads;
}

TEST(MessageLinks, RecognisesExactlyTheLinkForm) {
  const std::string id64(64, 'a'), id65(65, 'a');
  struct Case {
    std::string text;
    bool link;
  } cases[] = {
      {"velmo://message/ws-1/m-2", true},
      {"velmo://message/ws-1/m-2/", true},
      {"velmo://message/ws-1/m-2///", true},
      {"velmo://message/AZaz09-/Z-9", true},
      {"velmo://message/" + id64 + "/" + id64, true},
      {"velmo://message/a/b", true},
      {"velmo://message/ws-1", false},
      {"velmo://message/ws-1/", false},
      {"velmo://message//m-2", false},
      {"velmo://message/ws-1//m-2", false},
      {"velmo://message/ws-1/m-2/x", false},
      {"velmo://message/ws_1/m-2", false},
      {"velmo://message/ws-1/m-2?x=1", false},
      {"velmo://message/ws-1/m-2#x", false},
      {"velmo://message/ws-1/m.2", false},
      {"velmo://message/ws-1/m%20", false},
      {"velmo://message/w\xC3\xA4/m-2", false},
      {"velmo://message/" + id65 + "/m-2", false},
      {"velmo://message/ws-1/" + id65, false},
      {"velmo://message/", false},
      {"velmo://message", false},
      {"velmo://message///", false},
      {"VELMO://message/ws-1/m-2", false},
      {"velmo://Message/ws-1/m-2", false},
      {" velmo://message/ws-1/m-2", false},
      {"velmo://message/ws-1/m-2 ", false},
      {"velmo://settings", false},
      {"https://message/ws-1/m-2", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_message_link(c.text), c.link) << c.text;
}

class LinkQueue : public ::testing::Test {
 protected:
  void SetUp() override { deep_link_take(); }
  void TearDown() override { deep_link_take(); }
  FakeApp app;
};

// Only the newest link counts: any number arriving before the page takes
// them holds one, the last; each is still announced and shows the window.
TEST_F(LinkQueue, KeepsOnlyTheNewestLink) {
  handle_deep_link(app, "velmo://message/ws-1/m-2");
  handle_deep_link(app, "velmo://message/ws-1/m-3/");
  handle_deep_link(app, "velmo://settings");
  EXPECT_EQ(deep_link_take(), Strings{"velmo://message/ws-1/m-3/"});
  EXPECT_EQ(deep_link_take(), Strings{});
  for (int i = 0; i < 20000; ++i)
    handle_deep_link(app, "velmo://message/ws-1/m-" + std::to_string(i));
  EXPECT_EQ(deep_link_take(), Strings{"velmo://message/ws-1/m-19999"});
  EXPECT_EQ(events_named(app, "deep-link").size(), 20002u);
}

TEST_F(LinkQueue, AcceptedLinkIsAnnouncedThenShowsTheWindow) {
  handle_deep_link(app, "velmo://message/ws-1/m-2");
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "deep-link");
  EXPECT_EQ(app.events[0].second, Json("velmo://message/ws-1/m-2"));
  EXPECT_EQ(app.window_.calls, kShown);
}

TEST_F(LinkQueue, NonLinksLeaveNoTrace) {
  for (const char* text : {"velmo://settings", "velmo://message/ws-1", "https://example.com/", ""})
    handle_deep_link(app, text);
  EXPECT_TRUE(app.events.empty());
  EXPECT_TRUE(app.window_.calls.empty());
  EXPECT_EQ(deep_link_take(), Strings{});
}

TEST_F(LinkQueue, LinkWithoutWindowIsStillQueued) {
  app.has_window = false;
  handle_deep_link(app, "velmo://message/ws-1/m-2");
  EXPECT_EQ(deep_link_take(), Strings{"velmo://message/ws-1/m-2"});
  EXPECT_EQ(events_named(app, "deep-link").size(), 1u);
}

TEST_F(LinkQueue, TakeCommandAnswersTheQueueAsAnArray) {
  handle_deep_link(app, "velmo://message/a/b");
  Reply first = testing::call(app, "deep_link_take");
  Reply second = testing::call(app, "deep_link_take");
  EXPECT_EQ(first.dump(), "[\"velmo://message/a/b\"]");
  EXPECT_EQ(second.dump(), "[]");
}

TEST_F(LinkQueue, SecondInstanceShowsTheWindowAndPassesItsNewestLink) {
  Strings many;
  for (int i = 0; i < 20000; ++i) many.push_back("velmo://message/ws-1/m-" + std::to_string(i));
  Strings late(LAUNCH_ARGUMENTS_READ, "--flag");
  late.push_back("velmo://message/ws-1/late");
  struct Case {
    const char* how;
    Strings args;
    Strings queued;
  } cases[] = {
      {"no arguments", {}, {}},
      {"one link", {"velmo://message/ws-1/m-2"}, {"velmo://message/ws-1/m-2"}},
      {"not a message link", {"velmo://settings"}, {}},
      {"links among others",
       {"--flag", "velmo://message/a/b", "file.txt", "velmo://message/c/d", "velmo://settings"},
       {"velmo://message/c/d"}},
      {"another case or a space first", {"VELMO://message/a/b", " velmo://message/a/b"}, {}},
      // Only a launch's first arguments are read for a link.
      {"thousands of links",
       many,
       {"velmo://message/ws-1/m-" + std::to_string(LAUNCH_ARGUMENTS_READ - 1)}},
      {"a link past the arguments read", late, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    FakeApp fresh;
    on_second_instance(fresh, c.args, "/");
    EXPECT_EQ(deep_link_take(), c.queued);
    EXPECT_EQ(events_named(fresh, "deep-link").size(), c.queued.size());
    ASSERT_GE(fresh.window_.calls.size(), kShown.size());
    EXPECT_EQ(Strings(fresh.window_.calls.begin(), fresh.window_.calls.begin() + 3), kShown);
  }
}

TEST_F(LinkQueue, SetUpPassesTheNewestLaunchLink) {
  app.links = {"velmo://message/ws-1/m-1", "velmo://message/ws-1/m-2", "velmo://settings"};
  setup_app(app);
  EXPECT_EQ(deep_link_take(), Strings{"velmo://message/ws-1/m-2"});
  on_second_instance(app, {"velmo://message/ws-1/m-3"}, "/");
  EXPECT_EQ(deep_link_take(), Strings{"velmo://message/ws-1/m-3"});
}

}  // namespace
}  // namespace velmo
