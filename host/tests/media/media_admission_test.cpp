// Who is served now: a bounded number of requests at once, the rest waiting
// in line with nothing in hand, a full line turned away, and the memory of
// a burst given back once it is over.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "commands/media/admission.hpp"
#include "commands/media/scheme.hpp"
#include "framework/memory_return.hpp"
#include "support/media_dir_fixture.hpp"
#include "tests/support/command_calls.hpp"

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

}  // namespace
}  // namespace velmo
