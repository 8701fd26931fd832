#include <gtest/gtest.h>

#include <map>

#include "framework/page_notifications.hpp"

namespace velmo {
namespace {

// A notifier the test drives by hand.
struct FakeNotifier : Notifier {
  std::map<Id, NoticeEvents> open;
  std::vector<Notice> shown;
  std::vector<Id> closed;
  Id next = 7;
  Id show(const Notice& notice, NoticeEvents events) override {
    shown.push_back(notice);
    open[next] = std::move(events);
    return next++;
  }
  void close(Id id) override {
    closed.push_back(id);
    open.erase(id);
  }
  void check_service(std::function<void(bool)> answer) override { answer(true); }
  void activate(Id id, const std::string& token) {
    if (open.count(id)) open[id].activated(token);
  }
  void server_closed(Id id) {
    auto it = open.find(id);
    if (it == open.end()) return;
    auto events = std::move(it->second);
    open.erase(it);
    events.closed();
  }
};

struct PageSide {
  int clicks = 0, closes = 0;
  PageNotice notice() {
    return {[this] { ++clicks; }, [this] { ++closes; }};
  }
};

TEST(PageNotifications, ChoosingOneBringsTheWindowForwardWithItsTokenAndClicksIt) {
  FakeNotifier notifier;
  std::vector<std::string> forward;
  PageNotifications notices(notifier, [&](const std::string& token) { forward.push_back(token); });
  PageSide page, other;
  notices.show({"Ben", "Lunch?"}, page.notice());
  notices.show({"Eli", "Hi"}, other.notice());
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[0].title, "Ben");
  EXPECT_EQ(notifier.shown[0].body, "Lunch?");

  notifier.activate(7, "tok");
  EXPECT_EQ(forward, std::vector<std::string>{"tok"});
  EXPECT_EQ(page.clicks, 1);
  EXPECT_EQ(other.clicks, 0);

  notifier.activate(8, "");
  EXPECT_EQ(forward, (std::vector<std::string>{"tok", ""}));
  EXPECT_EQ(other.clicks, 1);
}

TEST(PageNotifications, ClosingOnEitherSideClosesTheOther) {
  FakeNotifier notifier;
  int forwarded = 0;
  PageNotifications notices(notifier, [&](const std::string&) { ++forwarded; });
  PageSide by_desktop, by_page;
  auto first = notices.show({"a", "b"}, by_desktop.notice());
  auto second = notices.show({"c", "d"}, by_page.notice());

  notifier.server_closed(7);
  EXPECT_EQ(by_desktop.closes, 1);
  EXPECT_FALSE(notices.is_open(first));
  // The page's own close event that follows asks the desktop for nothing.
  notices.page_closed(first);
  EXPECT_TRUE(notifier.closed.empty());

  notices.page_closed(second);
  EXPECT_EQ(notifier.closed, std::vector<Notifier::Id>{8});
  EXPECT_EQ(by_page.closes, 0);
  notifier.activate(8, "");
  EXPECT_EQ(by_page.clicks, 0);
  EXPECT_EQ(forwarded, 0);
  EXPECT_EQ(notices.open(), 0u);
}

}  // namespace
}  // namespace velmo
