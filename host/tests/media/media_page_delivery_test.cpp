// What the web view holds of the bodies it reads stays within one window:
// its reads complete only while what the pages have not yet been seen to
// take fits, and a page's probe confirms only what was sent before it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/delivery_window.hpp"
#include "os/linux/body_input.hpp"
#include "tests/media/support/devserver.hpp"

namespace velmo {
namespace {

// A page whose probes wait until the test answers them.
struct ProbedPage {
  std::vector<std::function<void()>> probes;
  std::shared_ptr<DeliveryWindow::Page> page = std::make_shared<DeliveryWindow::Page>(
      [this](std::function<void()> confirmed) { probes.push_back(std::move(confirmed)); });

  // Answers the probes out so far; true when there were any.
  bool confirm() {
    auto out = std::move(probes);
    probes.clear();
    for (auto& confirmed : out) confirmed();
    return !out.empty();
  }
};

TEST(DeliveryWindow, WaitersGoInTurnOnceAProbeConfirmsWhatWasSentBeforeIt) {
  auto window = std::make_shared<DeliveryWindow>(100, 1000);
  ProbedPage page;
  std::vector<std::string> went;
  auto go = [&](std::string name) { return [&went, name] { went.push_back(name); }; };
  EXPECT_EQ(window->hand_over(page.page, 60, go("a")), 0u);
  EXPECT_NE(window->hand_over(page.page, 60, go("b")), 0u);
  // It would fit, but it waits behind the one before it.
  EXPECT_NE(window->hand_over(page.page, 30, go("c")), 0u);
  EXPECT_EQ(went, std::vector<std::string>{"a"});
  // Nothing is asked before the web view has sent the bytes on: an answer
  // could overtake them.
  EXPECT_TRUE(page.probes.empty());
  window->sent(page.page, 60);
  ASSERT_EQ(page.probes.size(), 1u);
  page.confirm();
  EXPECT_EQ(went, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(window->in_flight(), 90u);
  EXPECT_LE(window->peak(), window->capacity());
  EXPECT_EQ(window->waiting(), 0u);
}

TEST(DeliveryWindow, AProbeCoversOnlyWhatWasSentBeforeIt) {
  auto window = std::make_shared<DeliveryWindow>(1000, 50);
  ProbedPage page;
  auto hand = [&](std::uint64_t bytes) {
    window->hand_over(page.page, bytes, [] {});
    window->sent(page.page, bytes);
  };
  hand(40);
  EXPECT_TRUE(page.probes.empty());  // not due yet
  hand(40);
  EXPECT_EQ(page.probes.size(), 1u);  // covers 80
  hand(40);
  EXPECT_EQ(page.probes.size(), 1u);  // 40 since that probe: none due
  page.confirm();
  EXPECT_EQ(window->in_flight(), 40u);
  EXPECT_TRUE(page.probes.empty());
  hand(20);
  EXPECT_EQ(page.probes.size(), 1u);
  page.confirm();
  EXPECT_EQ(window->in_flight(), 0u);
}

// A page is asked again as each probe's worth is sent on, before earlier
// probes are answered: each answer opens the window by what its probe
// covered, so the web view reads on while the page works through the rest.
TEST(DeliveryWindow, ProbesFollowEachOtherAndEachAnswerOpensWhatItCovered) {
  auto window = std::make_shared<DeliveryWindow>(100, 25);
  ProbedPage page;
  for (int i = 0; i < 4; ++i) {
    window->hand_over(page.page, 25, [] {});
    window->sent(page.page, 25);
  }
  ASSERT_EQ(page.probes.size(), 4u);
  int went = 0;
  EXPECT_NE(window->hand_over(page.page, 25, [&] { ++went; }), 0u);
  // Already asked about everything sent: nothing more to ask.
  EXPECT_EQ(page.probes.size(), 4u);
  auto oldest = std::move(page.probes.front());
  page.probes.erase(page.probes.begin());
  oldest();
  EXPECT_EQ(went, 1);
  EXPECT_EQ(window->in_flight(), 100u);
  EXPECT_LE(window->peak(), window->capacity());
  while (page.confirm()) {
  }
  EXPECT_EQ(window->in_flight(), 25u);  // the last, not yet sent on
}

TEST(DeliveryWindow, AWithdrawnHandOverNeverGoesAndTheOnesBehindItMoveUp) {
  auto window = std::make_shared<DeliveryWindow>(100, 1000);
  ProbedPage page;
  int went = 0;
  window->hand_over(page.page, 90, [&] { ++went; });
  const auto first = window->hand_over(page.page, 50, [&] { went += 10; });
  window->hand_over(page.page, 10, [&] { went += 100; });
  EXPECT_TRUE(window->withdraw(first));
  EXPECT_FALSE(window->withdraw(first));
  EXPECT_EQ(went, 101);
  EXPECT_EQ(window->in_flight(), 100u);
}

// Reads a GInputStream as the web view does: the next read as soon as one
// completes, 8 KiB at a time, on the main loop.
struct EagerReader {
  GInputStream* stream;
  std::string got;
  std::string buffer = std::string(8192, '\0');
  bool ended = false, failed = false, reading = false;
  GCancellable* cancellable = g_cancellable_new();

  ~EagerReader() { g_object_unref(cancellable); }
  void next() {
    reading = true;
    g_input_stream_read_async(
        stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<EagerReader*>(data);
          self->reading = false;
          GError* error = nullptr;
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
          if (n < 0) {
            self->failed = true;
            g_clear_error(&error);
          } else if (n == 0) {
            self->ended = true;
          } else {
            self->got.append(self->buffer, 0, static_cast<std::size_t>(n));
            self->next();
          }
        },
        this);
  }
};

// Runs the main loop until nothing more can happen without the page.
void settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(PageDelivery, TheWebViewReadsNoFurtherAheadOfThePageThanTheWindow) {
  constexpr std::uint64_t kWindow = 64 << 10;
  auto window = std::make_shared<DeliveryWindow>(kWindow, kWindow / 4);
  ProbedPage page;
  const std::string body = testing::patterned_bytes(1 << 20);
  auto held = std::make_shared<int>(0);
  GInputStream* stream = linux_host::body_input_new(memory_body(body), held, window, page.page);
  EagerReader reader{stream};
  reader.next();
  settle();
  // The page has confirmed nothing: the reader got one window's worth.
  EXPECT_EQ(reader.got.size(), kWindow);
  EXPECT_EQ(window->in_flight(), kWindow);
  // As the page confirms, the rest follows, never more than a window ahead.
  while (!reader.ended && !reader.failed) {
    ASSERT_TRUE(page.confirm());
    settle();
    EXPECT_LE(window->peak(), kWindow);
  }
  EXPECT_TRUE(reader.got == body);
  // Kept until the stream is let go of; what it sent last is confirmed then.
  EXPECT_EQ(held.use_count(), 2);
  g_object_unref(stream);
  EXPECT_EQ(held.use_count(), 1);
  while (page.confirm()) settle();
  EXPECT_EQ(window->in_flight(), 0u);
}

TEST(PageDelivery, AReadWaitingForTheWindowIsCancelledAtOnce) {
  auto window = std::make_shared<DeliveryWindow>(8192, 8192);
  ProbedPage page;
  GInputStream* stream = linux_host::body_input_new(memory_body(testing::patterned_bytes(100'000)),
                                                    nullptr, window, page.page);
  EagerReader reader{stream};
  reader.next();
  settle();
  ASSERT_EQ(reader.got.size(), 8192u);
  ASSERT_TRUE(reader.reading);
  EXPECT_EQ(window->waiting(), 1u);
  g_cancellable_cancel(reader.cancellable);
  settle();
  EXPECT_TRUE(reader.failed);
  EXPECT_EQ(window->waiting(), 0u);
  EXPECT_EQ(window->in_flight(), 8192u);  // what was handed over before
  g_object_unref(stream);
  while (page.confirm()) settle();
  EXPECT_EQ(window->in_flight(), 0u);
}

}  // namespace
}  // namespace velmo
