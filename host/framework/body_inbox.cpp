#include "framework/body_inbox.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <utility>

namespace velmo {

HttpExchange::Take BodyInbox::offer(std::string_view piece) {
  // The network library may hand over a piece of no bytes (at a body's end,
  // say): it is no piece, and counted as one it would repeat the last
  // progress report.
  if (piece.empty()) return HttpExchange::Take::take;
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (bytes_ >= LIMIT) {
      paused_ = true;
      return HttpExchange::Take::pause;
    }
    bytes_ += piece.size();
    pieces_.emplace_back(piece);
    wake = std::exchange(waiting_, nullptr);
  }
  if (wake) wake();
  return HttpExchange::Take::take;
}

void BodyInbox::end(HttpExchange::Outcome outcome) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    ended_ = outcome;
    wake = std::exchange(waiting_, nullptr);
  }
  if (wake) wake();
}

Task<BodyInbox::Batch> BodyInbox::next(HttpControl& control) {
  Batch batch =
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(Batch)>(
          [this](auto handler) {
            auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
            std::lock_guard lock(mutex_);
            if (!pieces_.empty() || ended_) {
              resume_with(waiting, take());
              return;
            }
            waiting_ = [this, waiting] { resume_with(waiting, take_locked()); };
          },
          boost::asio::use_awaitable);
  bool resume_network = false;
  {
    std::lock_guard lock(mutex_);
    resume_network = std::exchange(paused_, false);
  }
  if (resume_network) control.wake();
  co_return batch;
}

BodyInbox::Batch BodyInbox::take() {
  Batch batch;
  batch.pieces.swap(pieces_);
  bytes_ = 0;
  if (batch.pieces.empty()) batch.ended = ended_;
  return batch;
}

BodyInbox::Batch BodyInbox::take_locked() {
  std::lock_guard lock(mutex_);
  return take();
}

}  // namespace velmo
