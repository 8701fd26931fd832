#include "commands/transfer/chunk_channel.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velmo::transfer {
namespace {

void close_receiving_side(detail::ChannelState& s) {
  std::deque<Chunk> dropped;
  decltype(s.waiting) refused;
  {
    std::lock_guard lock(s.mutex);
    s.receiver_open = false;
    s.on_ready = nullptr;
    dropped.swap(s.queue);
    refused.swap(s.waiting);
  }
  for (auto& [chunk, wake] : refused) wake(false);
}

}  // namespace

ChunkSender::ChunkSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

ChunkSender::ChunkSender(const ChunkSender& other) : state_(other.state_) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

ChunkSender& ChunkSender::operator=(const ChunkSender& other) {
  if (this != &other) *this = ChunkSender(other);
  return *this;
}

ChunkSender& ChunkSender::operator=(ChunkSender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

ChunkSender::~ChunkSender() {
  release();
}

void ChunkSender::release() {
  if (!state_) return;
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) wake = state_->on_ready;
  }
  state_.reset();
  if (wake) wake();
}

Task<bool> ChunkSender::send(Chunk chunk) {
  if (!state_) co_return false;
  auto initiation = [state = state_, chunk = std::move(chunk)](auto handler) mutable {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    std::function<void()> wake;
    std::optional<bool> now;
    {
      std::lock_guard lock(state->mutex);
      if (!state->receiver_open) {
        now = false;
      } else if (state->queue.size() < CHUNK_CHANNEL_CAPACITY) {
        state->queue.push_back(std::move(chunk));
        wake = state->on_ready;
        now = true;
      } else {
        state->waiting.emplace_back(std::move(chunk),
                                    [waiting](bool queued) { resume_with(waiting, queued); });
      }
    }
    if (wake) wake();
    if (now) resume_with(waiting, *now);
  };
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
      initiation, boost::asio::use_awaitable);
}

ChunkReceiver::ChunkReceiver(std::shared_ptr<detail::ChannelState> state)
    : state_(std::move(state)) {}

ChunkReceiver::~ChunkReceiver() {
  if (state_) close_receiving_side(*state_);
}

ChunkReceiver::Poll ChunkReceiver::try_receive() {
  Poll poll{State::empty, nullptr};
  std::function<void(bool)> queued;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->queue.empty()) {
      poll = {State::chunk, std::move(state_->queue.front())};
      state_->queue.pop_front();
      // The room made goes to the send that has waited longest.
      if (!state_->waiting.empty()) {
        state_->queue.push_back(std::move(state_->waiting.front().first));
        queued = std::move(state_->waiting.front().second);
        state_->waiting.pop_front();
      }
    } else if (state_->senders == 0 || !state_->receiver_open) {
      poll.state = State::closed;
    }
  }
  if (queued) queued(true);
  return poll;
}

void ChunkReceiver::on_ready(std::function<void()> wake) {
  std::lock_guard lock(state_->mutex);
  state_->on_ready = std::move(wake);
}

ChunkChannel make_chunk_channel() {
  auto state = std::make_shared<detail::ChannelState>();
  ChunkChannel channel;
  channel.sender = ChunkSender(state);
  channel.receiver = std::make_shared<ChunkReceiver>(state);
  channel.close_receiver = [weak = std::weak_ptr<detail::ChannelState>(state)] {
    if (auto s = weak.lock()) close_receiving_side(*s);
  };
  return channel;
}

}  // namespace velmo::transfer
