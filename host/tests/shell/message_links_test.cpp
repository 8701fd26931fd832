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

TEST_F(LinkQueue, TakesAllInArrivalOrderThenNothing) {
  handle_deep_link(app, "velmo://message/ws-1/m-2");
  handle_deep_link(app, "velmo://message/ws-1/m-3/");
  handle_deep_link(app, "velmo://message/ws-1/m-2");
  EXPECT_EQ(deep_link_take(), (Strings{"velmo://message/ws-1/m-2", "velmo://message/ws-1/m-3/",
                                       "velmo://message/ws-1/m-2"}));
  EXPECT_EQ(deep_link_take(), Strings{});
  EXPECT_EQ(events_named(app, "deep-link"),
            (Strings{"\"velmo://message/ws-1/m-2\"", "\"velmo://message/ws-1/m-3/\"",
                     "\"velmo://message/ws-1/m-2\""}));
  EXPECT_EQ(app.window_.calls.size(), 3 * kShown.size());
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

TEST_F(LinkQueue, NewUrlPayloadsAreTakenWholeOrNotAtAll) {
  struct Case {
    Json payload;
    Strings queued;
  } cases[] = {
      {Json::array({"velmo://message/a/b", "velmo://message/c/d/"}),
       {"velmo://message/a/b", "velmo://message/c/d/"}},
      {Json::array({"velmo://message/a/b", "not a url"}), {}},
      {Json::array({"velmo://message/a/b", "http://exa mple.com/"}), {}},
      {Json::array({"velmo://message/a/b", "https://example.com:99999/"}), {}},
      {Json::array({"velmo://message/a/b", 7}), {}},
      {Json::array({"velmo://message/a/b", nullptr}), {}},
      {Json("velmo://message/a/b"), {}},
      {Json::object({{"url", "velmo://message/a/b"}}), {}},
      {Json::array(), {}},
      // Valid URLs that are not message links are dropped one by one.
      {Json::array({"https://example.com/", "velmo://message/a/b", "velmo://settings"}),
       {"velmo://message/a/b"}},
      // Each URL goes on in its serialised form.
      {Json::array({"VELMO://message/a/b", " velmo://message/c/d\n", "velmo://message/e/./f"}),
       {"velmo://message/a/b", "velmo://message/c/d", "velmo://message/e/f"}},
      {Json::array({"velmo://message/a b/c"}), {}},
  };
  for (const auto& c : cases) {
    FakeApp fresh;
    on_new_deep_links(fresh, c.payload);
    EXPECT_EQ(deep_link_take(), c.queued) << c.payload;
    EXPECT_EQ(events_named(fresh, "deep-link").size(), c.queued.size()) << c.payload;
  }
}

TEST_F(LinkQueue, SecondInstanceShowsTheWindowAndPassesVelmoArguments) {
  struct Case {
    Strings args;
    Strings queued;
  } cases[] = {
      {{}, {}},
      {{"velmo://message/ws-1/m-2"}, {"velmo://message/ws-1/m-2"}},
      {{"velmo://settings"}, {}},
      {{"--flag", "velmo://message/a/b", "file.txt", "velmo://message/c/d"},
       {"velmo://message/a/b", "velmo://message/c/d"}},
      {{"VELMO://message/a/b", " velmo://message/a/b"}, {}},
  };
  for (const auto& c : cases) {
    FakeApp fresh;
    on_second_instance(fresh, c.args, "/tmp");
    EXPECT_EQ(deep_link_take(), c.queued);
    ASSERT_GE(fresh.window_.calls.size(), kShown.size());
    EXPECT_EQ(Strings(fresh.window_.calls.begin(), fresh.window_.calls.begin() + 3), kShown);
  }
}

TEST_F(LinkQueue, SetUpPassesLaunchLinksBeforeLaterOnes) {
  app.links = {"velmo://message/ws-1/m-1", "velmo://settings", "velmo://message/ws-1/m-2"};
  setup_app(app);
  ASSERT_EQ(app.listeners["deep-link://new-url"].size(), 1u);
  app.listeners["deep-link://new-url"][0](Json::array({"velmo://message/ws-1/m-3"}));
  EXPECT_EQ(deep_link_take(), (Strings{"velmo://message/ws-1/m-1", "velmo://message/ws-1/m-2",
                                       "velmo://message/ws-1/m-3"}));
}

}  // namespace
}  // namespace velmo
