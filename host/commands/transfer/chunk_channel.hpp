#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "framework/runtime.hpp"

namespace velmo::transfer {

// One slice of a file, copied once and shared from the command to the request.
using Chunk = std::shared_ptr<const std::string>;

inline constexpr std::size_t CHUNK_CHANNEL_CAPACITY = 4;

namespace detail {
struct ChannelState {
  std::mutex mutex;
  std::deque<Chunk> queue;
  // Sends waiting for room, in order: each with its chunk and its wake-up.
  std::deque<std::pair<Chunk, std::function<void(bool queued)>>> waiting;
  std::size_t senders = 0;
  bool receiver_open = true;
  std::function<void()> on_ready;  // the receiver's wake-up
};
}  // namespace detail

// A sending end. Copies count as senders; the body ends once every sender
// is gone and the queue is drained.
class ChunkSender {
 public:
  ChunkSender() = default;
  explicit ChunkSender(std::shared_ptr<detail::ChannelState> state);
  ChunkSender(const ChunkSender& other);
  ChunkSender& operator=(const ChunkSender& other);
  ChunkSender(ChunkSender&& other) noexcept = default;
  ChunkSender& operator=(ChunkSender&& other) noexcept;
  ~ChunkSender();

  // Queues the chunk, waiting (without holding a thread) while four are
  // queued. False when the receiver is gone, before or during the wait.
  Task<bool> send(Chunk chunk);
  void release();

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

// The one receiving end. Dropping it makes every send fail.
class ChunkReceiver {
 public:
  enum class State { chunk, empty, closed };
  struct Poll {
    State state;
    Chunk chunk;
  };

  explicit ChunkReceiver(std::shared_ptr<detail::ChannelState> state);
  ChunkReceiver(ChunkReceiver&&) noexcept = default;
  ChunkReceiver& operator=(ChunkReceiver&&) = delete;
  ~ChunkReceiver();

  // Takes the next chunk without waiting: `empty` while senders remain,
  // `closed` once they are all gone and nothing is queued.
  Poll try_receive();
  // Called (from a sender's thread) whenever try_receive may have news.
  void on_ready(std::function<void()> wake);

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

struct ChunkChannel {
  ChunkSender sender;
  std::shared_ptr<ChunkReceiver> receiver;
  // Closes the receiving side from outside (an abort) without owning it.
  std::function<void()> close_receiver;
};

ChunkChannel make_chunk_channel();

}  // namespace velmo::transfer
