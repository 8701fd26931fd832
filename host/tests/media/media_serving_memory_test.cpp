// The one bound of media serving: the budget every body buffer is reserved
// from, and the bounded pipe between a body's producer and its reader.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "commands/media/serving_memory.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using Status = BodyStream::Status;

std::shared_ptr<BodyPipe> pipe_of(std::size_t cap) {
  auto budget = std::make_shared<MediaBudget>(cap);
  return BodyPipe::make(velmo::testing::run(budget->reserve(cap)), cap);
}

TEST(MediaBudget, WaitersAreServedInTurnAndAGoneOneLeavesAtOnce) {
  auto budget = std::make_shared<MediaBudget>(100);
  auto first = velmo::testing::run(budget->reserve(60));
  auto gone = std::make_shared<RequestLife>();
  auto second = std::async(std::launch::async,
                           [&] { return velmo::testing::run(budget->reserve(60, gone)); });
  while (budget->waiting() < 1) std::this_thread::yield();
  auto third =
      std::async(std::launch::async, [&] { return velmo::testing::run(budget->reserve(40)); });
  // The third fits, but waits behind the second: first come, first served.
  while (budget->waiting() < 2) std::this_thread::yield();
  EXPECT_EQ(budget->in_use(), 60u);
  gone->let_go();
  EXPECT_EQ(second.get(), nullptr);
  auto got = third.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(budget->in_use(), 100u);
  first.reset();
  got.reset();
  EXPECT_EQ(budget->in_use(), 0u);
  EXPECT_EQ(budget->peak(), 100u);
  // More than there is waits for all of it, never forever.
  EXPECT_EQ(velmo::testing::run(budget->reserve(1000))->bytes(), 100u);
}

TEST(BodyPipe, HoldsNoMoreThanItsCapAndTheReaderPacesTheProducer) {
  auto pipe = pipe_of(1000);
  std::atomic<int> rooms{0};
  pipe->on_room([&] { ++rooms; });
  auto reader = pipe->reader();
  EXPECT_EQ(pipe->reader(), nullptr);  // one reader only
  const std::string piece(400, 'p');
  EXPECT_EQ(pipe->push(piece), BodyPipe::Push::taken);
  EXPECT_EQ(pipe->push(piece), BodyPipe::Push::taken);
  EXPECT_EQ(pipe->push(piece), BodyPipe::Push::full);  // nothing of it taken
  EXPECT_EQ(pipe->most_held(), 800u);
  std::string out(200, '\0');
  EXPECT_EQ(velmo::testing::run(read_body(*reader, out.data(), out.size())).size, 200u);
  EXPECT_EQ(rooms, 0);  // 600 still held: more than half
  EXPECT_EQ(velmo::testing::run(read_body(*reader, out.data(), out.size())).size, 200u);
  EXPECT_EQ(rooms, 1);
  EXPECT_EQ(pipe->push(piece), BodyPipe::Push::taken);
  pipe->finish();
  std::size_t rest = 0;
  for (;;) {
    BodyRead got = velmo::testing::run(read_body(*reader, out.data(), out.size()));
    if (got.status != Status::data) {
      EXPECT_EQ(got.status, Status::end);
      break;
    }
    rest += got.size;
  }
  EXPECT_EQ(rest, 800u);
  EXPECT_LE(pipe->most_held(), 1000u);
}

TEST(BodyPipe, AWaitingReaderGetsThePieceStraightAway) {
  auto pipe = pipe_of(1000);
  auto reader = pipe->reader();
  std::string out(10, '\0');
  auto read = std::async(std::launch::async, [&] {
    return velmo::testing::run(read_body(*reader, out.data(), out.size()));
  });
  // The read waits until the piece comes: the first ten bytes go to it.
  while (pipe->push("0123456789abc") == BodyPipe::Push::gone) std::this_thread::yield();
  BodyRead got = read.get();
  EXPECT_EQ(got.status, Status::data);
  EXPECT_EQ(out.substr(0, got.size), std::string("0123456789").substr(0, got.size));
}

TEST(BodyPipe, AReaderThatGoesStopsTheProducer) {
  auto pipe = pipe_of(1000);
  std::atomic<int> stopped{0};
  pipe->on_reader_gone([&] { ++stopped; });
  auto reader = pipe->reader();
  EXPECT_EQ(pipe->push("abc"), BodyPipe::Push::taken);
  reader.reset();
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(pipe->push("def"), BodyPipe::Push::gone);
  EXPECT_FALSE(velmo::testing::run(pipe->room()));
}

TEST(BodyPipe, ABodyIsWholeOnlyAtItsDeclaredLength) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    Status last;
  } cases[] = {
      {"exactly as declared", {"12345", "67890"}, Status::end},
      {"short of it", {"12345"}, Status::failed},
      {"past it", {"12345", "678901"}, Status::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto pipe = pipe_of(1000);
    pipe->expect(10);
    auto reader = pipe->reader();
    for (const auto& piece : c.pieces)
      if (pipe->push(piece) != BodyPipe::Push::taken) break;
    pipe->finish();
    std::string out(100, '\0');
    BodyRead got;
    do got = velmo::testing::run(read_body(*reader, out.data(), out.size()));
    while (got.status == Status::data);
    EXPECT_EQ(got.status, c.last);
  }
}

}  // namespace
}  // namespace velmo
