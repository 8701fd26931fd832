#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/transfer/chunk_channel.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::transfer {
namespace {

Chunk bytes(const std::string& s) {
  return std::make_shared<const std::string>(s);
}

TEST(ChunkChannel, AFifthChunkWaitsUntilTheReceiverTakesOne) {
  ChunkChannel ch = make_chunk_channel();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(velmo::testing::run(ch.sender.send(bytes(std::to_string(i)))));
  std::atomic<bool> taken{false};
  auto fifth = std::async(std::launch::async, [&] {
    bool queued = velmo::testing::run(ch.sender.send(bytes("4")));
    return std::make_pair(queued, taken.load());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  taken = true;
  ASSERT_EQ(ch.receiver->try_receive().chunk->compare("0"), 0);
  auto [queued, after_take] = fifth.get();
  EXPECT_TRUE(queued);
  EXPECT_TRUE(after_take) << "the fifth chunk was queued before room was made";
}

TEST(ChunkChannel, DroppingTheReceiverFailsAWaitingSend) {
  ChunkChannel ch = make_chunk_channel();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(velmo::testing::run(ch.sender.send(bytes("x"))));
  auto fifth = std::async(std::launch::async, [&] { return velmo::testing::run(ch.sender.send(bytes("y"))); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ch.receiver.reset();
  EXPECT_FALSE(fifth.get());
  EXPECT_FALSE(velmo::testing::run(ch.sender.send(bytes("z"))));
}

TEST(ChunkChannel, ClosingFromOutsideFailsSends) {
  ChunkChannel ch = make_chunk_channel();
  ch.close_receiver();
  EXPECT_FALSE(velmo::testing::run(ch.sender.send(bytes("x"))));
  EXPECT_EQ(ch.receiver->try_receive().state, ChunkReceiver::State::closed);
}

TEST(ChunkChannel, EndsAfterTheQueueOnceEverySenderIsGone) {
  ChunkChannel ch = make_chunk_channel();
  ChunkSender copy = ch.sender;
  ASSERT_TRUE(velmo::testing::run(copy.send(bytes("a"))));
  ch.sender.release();
  EXPECT_EQ(ch.receiver->try_receive().state, ChunkReceiver::State::chunk);
  EXPECT_EQ(ch.receiver->try_receive().state, ChunkReceiver::State::empty) << "a copy remains";
  copy.release();
  EXPECT_EQ(ch.receiver->try_receive().state, ChunkReceiver::State::closed);
}

TEST(ChunkChannel, WakesTheReceiverOnEveryChunkAndAtTheEnd) {
  ChunkChannel ch = make_chunk_channel();
  int wakes = 0;
  ch.receiver->on_ready([&] { ++wakes; });
  velmo::testing::run(ch.sender.send(bytes("a")));
  velmo::testing::run(ch.sender.send(bytes("b")));
  ch.sender.release();
  EXPECT_EQ(wakes, 3);
}

}  // namespace
}  // namespace velmo::transfer
