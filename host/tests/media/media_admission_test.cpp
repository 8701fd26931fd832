// Who is served now: a bounded number of requests at once, the rest waiting
// in line with nothing in hand, a full line turned away, and the memory of
// a burst given back once it is over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "commands/media/account_media.hpp"
#include "commands/media/admission.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/scheme.hpp"
#include "framework/memory_return.hpp"
#include "support/loopback_server.hpp"
#include "support/media_dir_fixture.hpp"
#include "tests/support/command_calls.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

using Entry = MediaAdmission::Entry;

std::future<Entry> enter_later(const std::shared_ptr<MediaAdmission>& admission,
                               std::shared_ptr<RequestLife> life = nullptr) {
  return std::async(std::launch::async,
                    [admission, life] { return velmo::testing::run(admission->enter(life)); });
}

TEST(MediaAdmission, ServesABoundedNumberAndTheRestInTurn) {
  auto admission = std::make_shared<MediaAdmission>(2, 3);
  Entry first = velmo::testing::run(admission->enter());
  Entry second = velmo::testing::run(admission->enter());
  ASSERT_TRUE(first.place && second.place);
  auto gone = std::make_shared<RequestLife>();
  auto third = enter_later(admission);
  while (admission->waiting() < 1) std::this_thread::yield();
  auto let_go = enter_later(admission, gone);
  while (admission->waiting() < 2) std::this_thread::yield();
  auto fourth = enter_later(admission);
  while (admission->waiting() < 3) std::this_thread::yield();
  // A full line turns the next away at once.
  Entry turned_away = velmo::testing::run(admission->enter());
  EXPECT_FALSE(turned_away.place);
  EXPECT_TRUE(turned_away.line_full);
  // One the web view lets go of leaves the line without a place.
  gone->let_go();
  Entry left = let_go.get();
  EXPECT_FALSE(left.place);
  EXPECT_FALSE(left.line_full);
  EXPECT_EQ(admission->waiting(), 2u);
  // A place that ends goes to the first in line.
  first.place.reset();
  Entry got = third.get();
  ASSERT_TRUE(got.place);
  EXPECT_EQ(admission->served(), 2u);
  EXPECT_EQ(admission->waiting(), 1u);
  second.place.reset();
  got.place.reset();
  EXPECT_TRUE(fourth.get().place);
  EXPECT_EQ(admission->served(), 0u);
  EXPECT_EQ(admission->peak(), 2u);
}

TEST(MediaAdmission, ABurstGivesItsMemoryBackOnceItIsOver) {
  auto admission = std::make_shared<MediaAdmission>(1);
  Entry holding = velmo::testing::run(admission->enter());
  // Each leaves as soon as it is served.
  std::vector<std::future<bool>> burst;
  for (std::size_t i = 0; i < MEDIA_BURST_MIN; ++i)
    burst.push_back(std::async(std::launch::async, [admission] {
      return velmo::testing::run(admission->enter()).place != nullptr;
    }));
  while (admission->waiting() < MEDIA_BURST_MIN) std::this_thread::yield();
  const unsigned long before = freed_memory_returns();
  holding.place.reset();
  for (auto& served : burst) EXPECT_TRUE(served.get());
  EXPECT_EQ(admission->served(), 0u);
  EXPECT_TRUE(testing::wait_until([&] { return freed_memory_returns() > before; }));
}

class MediaAdmissionServing : public testing::MediaDirTest {};

SchemeRequest request_for(const std::string& path) {
  SchemeRequest request;
  request.method = "GET";
  request.path = path;
  return request;
}

TEST_F(MediaAdmissionServing, AFullLineIsAnsweredAtOnceAndTheWaitHoldsNothing) {
  auto admission = std::make_shared<MediaAdmission>(1, 1);
  app().state().manage(admission);
  // Nothing listens there: the request that is served fails fast.
  point_media_at("http://127.0.0.1:9/api");
  Entry holding = velmo::testing::run(admission->enter());
  SchemeRequest request;
  request.method = "GET";
  request.path = "/workspaces/w/chat/messages/m/file";
  auto waiting = std::async(std::launch::async, [&, request] {
    return velmo::testing::run(serve_media(app(), request));
  });
  while (admission->waiting() < 1) std::this_thread::yield();
  SchemeResponse turned_away = velmo::testing::run(serve_media(app(), request));
  EXPECT_EQ(turned_away.status, 503);
  EXPECT_FALSE(turned_away.stream);
  holding.place.reset();
  // The request that waited is served, and keeps its place until its answer goes.
  SchemeResponse served = waiting.get();
  EXPECT_NE(served.status, 503);
  EXPECT_EQ(admission->served(), 1u);
  served = SchemeResponse{};
  EXPECT_EQ(admission->served(), 0u);
}

// A request the web view lets go of leaves at once, wherever it is, and its
// place goes to the next: not when a silent service's time runs out.
TEST_F(MediaAdmissionServing, ARequestLetGoOfGivesItsPlaceUpAtOnceWhereverItIs) {
  const std::string cached = "/workspaces/w/chat/messages/cached/file";
  velmo::testing::run(
      media_cache_store(app(), cached, "on disk", "image/png", media_account_epoch(app())));
  const std::string slow = "/workspaces/w/chat/messages/slow/file";
  const fs::path storing =
      media_cache_paths(app(), slow)->bin.replace_extension("tmp" + std::to_string(::getpid()));
  struct Case {
    const char* what;
    std::string reply;  // what the service sends before it falls silent
    std::optional<std::string> range;
    bool body_begun;  // the request is storing the body by then
  } cases[] = {
      {"waiting for the service's answer", "", std::nullopt, false},
      {"storing the body it began",
       "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5000\r\n\r\n" +
           std::string(100, 'x'),
       std::nullopt, true},
      {"waiting for the chunks of its range", "", "bytes=0-99", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LoopbackServer service([&c](const testing::SeenRequest&) { return c.reply; });
    service.hold_connections();
    point_media_at(service.base() + "/api");
    auto admission = std::make_shared<MediaAdmission>(1);
    app().state().manage(admission);
    SchemeRequest request;
    request.method = "GET";
    request.path = slow;
    if (c.range) request.headers["range"] = *c.range;
    const std::shared_ptr<RequestLife> life = request.life;
    auto answer = std::async(std::launch::async, [&, request] {
      return velmo::testing::run(serve_media(app(), request));
    });
    ASSERT_TRUE(testing::wait_until(
        [&] { return service.requests().size() == 1 && (!c.body_begun || fs::exists(storing)); }));
    life->let_go();
    const bool left = testing::wait_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(left);
    if (left) {
      answer.get();
      // The next has the place while the service is still silent.
      EXPECT_EQ(admission->served(), 0u);
      SchemeResponse next = testing::serve(app(), request_for(cached));
      EXPECT_EQ(next.status, 200);
      EXPECT_EQ(next.body, "on disk");
      EXPECT_FALSE(fs::exists(storing));
    }
    service.release();
    if (!left) answer.get();
  }
}

}  // namespace
}  // namespace velmo
