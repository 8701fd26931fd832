#include "commands/transfer/chunk_channel.hpp"

namespace velmo::transfer {
namespace {

void close_receiving_side(detail::ChannelState& s) {
  std::deque<Chunk> dropped;
  {
    std::lock_guard lock(s.mutex);
    s.receiver_open = false;
    s.on_ready = nullptr;
    dropped.swap(s.queue);
  }
  s.room.notify_all();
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

bool ChunkSender::send(Chunk chunk) {
  if (!state_) return false;
  std::function<void()> wake;
  {
    std::unique_lock lock(state_->mutex);
    state_->room.wait(lock, [&] {
      return !state_->receiver_open || state_->queue.size() < CHUNK_CHANNEL_CAPACITY;
    });
    if (!state_->receiver_open) return false;
    state_->queue.push_back(std::move(chunk));
    wake = state_->on_ready;
  }
  if (wake) wake();
  return true;
}

ChunkReceiver::ChunkReceiver(std::shared_ptr<detail::ChannelState> state)
    : state_(std::move(state)) {}

ChunkReceiver::~ChunkReceiver() {
  if (state_) close_receiving_side(*state_);
}

ChunkReceiver::Poll ChunkReceiver::try_receive() {
  Poll poll{State::empty, nullptr};
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->queue.empty()) {
      poll = {State::chunk, std::move(state_->queue.front())};
      state_->queue.pop_front();
    } else if (state_->senders == 0 || !state_->receiver_open) {
      poll.state = State::closed;
    }
  }
  if (poll.state == State::chunk) state_->room.notify_all();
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
