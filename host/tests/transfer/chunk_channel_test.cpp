#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>

#include "commands/transfer/chunk_channel.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::transfer {
namespace {

Chunk bytes(const std::string& s) {
  return std::make_shared<const std::string>(s);
}

// A send on a context of the test's own, which runs only when the test asks:
// the test sees whether it is still waiting instead of guessing a time. The
// context outlives the channel, which may still wake the send as it goes.
class SteppedSend {
 public:
  SteppedSend(boost::asio::io_context& context, ChunkSender& sender, Chunk chunk)
      : context_(context),
        answer_(boost::asio::co_spawn(context, sender.send(std::move(chunk)),
                                      boost::asio::use_future)) {
    run_ready();
  }
  // Whether the send has ended, once all it was woken for has run.
  bool ended() {
    run_ready();
    return answer_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  bool queued() { return answer_.get(); }

 private:
  void run_ready() {
    context_.restart();
    context_.poll();
  }

  boost::asio::io_context& context_;
  std::future<bool> answer_;
};

TEST(ChunkChannel, AFifthChunkWaitsUntilTheReceiverTakesOne) {
  boost::asio::io_context steps;
  ChunkChannel ch = make_chunk_channel();
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(velmo::testing::run(ch.sender.send(bytes(std::to_string(i)))));
  SteppedSend fifth(steps, ch.sender, bytes("4"));
  ASSERT_FALSE(fifth.ended()) << "the fifth chunk was queued before room was made";
  ASSERT_EQ(ch.receiver->try_receive().chunk->compare("0"), 0);
  ASSERT_TRUE(fifth.ended());
  EXPECT_TRUE(fifth.queued());
  // It went in behind the four.
  for (const char* next : {"1", "2", "3", "4"})
    EXPECT_EQ(ch.receiver->try_receive().chunk->compare(next), 0) << next;
}

TEST(ChunkChannel, DroppingTheReceiverFailsAWaitingSend) {
  boost::asio::io_context steps;
  ChunkChannel ch = make_chunk_channel();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(velmo::testing::run(ch.sender.send(bytes("x"))));
  SteppedSend fifth(steps, ch.sender, bytes("y"));
  ASSERT_FALSE(fifth.ended());
  ch.receiver.reset();
  ASSERT_TRUE(fifth.ended()) << "the waiting send was never woken";
  EXPECT_FALSE(fifth.queued());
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
