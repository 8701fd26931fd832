#include "commands/media/serving_memory.hpp"

#include <algorithm>
#include <cstring>

namespace velmo {

// ---- MediaBudget

Task<std::shared_ptr<MediaBudget::Reservation>> MediaBudget::reserve(
    std::uint64_t bytes, std::shared_ptr<RequestLife> life) {
  bytes = std::min(bytes, capacity_);
  auto self = shared_from_this();
  auto waiter = std::make_shared<Waiter>();
  waiter->bytes = bytes;
  LineRules rules;
  rules.join = [this, waiter](LineResumes& granted) {
    queue_.push_back(waiter);
    grant_locked(granted);
  };
  // Whoever waited behind the one that left may fit now.
  rules.drop = [self](const std::shared_ptr<LineWaiter>& gone, LineResumes& granted) {
    if (!leave_line(self->queue_, gone)) return false;
    self->grant_locked(granted);
    return true;
  };
  // Named: a converted argument is a temporary, which a coroutine must not take.
  std::shared_ptr<void> owner = self;
  std::shared_ptr<LineWaiter> in_line = waiter;
  const bool granted = co_await wait_in_line(owner, mutex_, in_line, life, rules);
  if (!granted) co_return nullptr;
  co_return std::make_shared<Reservation>(std::move(self), bytes);
}

void MediaBudget::grant_locked(LineResumes& out) {
  while (!queue_.empty() && in_use_ + queue_.front()->bytes <= capacity_) {
    in_use_ += queue_.front()->bytes;
    peak_ = std::max(peak_, in_use_);
    out.push_back(std::move(queue_.front()->resume));
    queue_.pop_front();
  }
}

void MediaBudget::release(std::uint64_t bytes) {
  LineResumes granted;
  {
    std::lock_guard lock(mutex_);
    in_use_ -= std::min(in_use_, bytes);
    grant_locked(granted);
  }
  for (auto& resume : granted) resume(true);
}

std::uint64_t MediaBudget::in_use() const {
  std::lock_guard lock(mutex_);
  return in_use_;
}

std::uint64_t MediaBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

std::size_t MediaBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

// ---- BodyPipe

class BodyPipe::Reader : public BodyStream {
 public:
  explicit Reader(std::shared_ptr<BodyPipe> pipe) : pipe_(std::move(pipe)) {}
  ~Reader() override { pipe_->reader_gone(); }
  void read(char* out, std::size_t max, Done done) override {
    pipe_->read_into(out, max, std::move(done));
  }
  bool cancel_read() override { return pipe_->cancel_read(); }

 private:
  std::shared_ptr<BodyPipe> pipe_;
};

std::shared_ptr<BodyPipe> BodyPipe::make(std::shared_ptr<MediaBudget::Reservation> held,
                                         std::size_t cap) {
  return std::make_shared<BodyPipe>(std::move(held), cap);
}

std::shared_ptr<BodyStream> BodyPipe::reader() {
  {
    std::lock_guard lock(mutex_);
    if (reader_made_) return nullptr;
    reader_made_ = true;
  }
  return std::make_shared<Reader>(shared_from_this());
}

void BodyPipe::on_room(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  on_room_ = std::move(handler);
}

void BodyPipe::on_reader_gone(std::function<void()> handler) {
  bool already = false;
  {
    std::lock_guard lock(mutex_);
    already = gone_;
    if (!already) on_reader_gone_ = handler;
  }
  if (already) handler();
}

void BodyPipe::expect(std::uint64_t length) {
  std::lock_guard lock(mutex_);
  expected_ = length;
}

BodyPipe::Push BodyPipe::push(std::string_view piece) {
  BodyStream::Done done;
  std::size_t delivered = 0;
  bool overrun = false;
  {
    std::lock_guard lock(mutex_);
    if (gone_ || failed_ || ended_) return Push::gone;
    // More than the answer declared: the body is not what it said it was.
    overrun = expected_ && pushed_ + piece.size() > *expected_;
    if (!overrun) {
      if (pending_) {
        // A read waits, so nothing is held: the piece goes straight to it.
        delivered = std::min(pending_->max, piece.size());
        std::memcpy(pending_->out, piece.data(), delivered);
        buffer_.append(piece.substr(delivered));
        done = std::move(pending_->done);
        pending_.reset();
      } else {
        if (held_locked() > 0 && held_locked() + piece.size() > cap_) {
          full_ = true;
          return Push::full;
        }
        buffer_.append(piece);
      }
      pushed_ += piece.size();
      most_held_ = std::max(most_held_, held_locked());
    }
  }
  if (overrun) {
    fail();
    return Push::gone;
  }
  if (done) done(BodyStream::Status::data, delivered);
  return Push::taken;
}

void BodyPipe::finish() {
  bool short_body = false;
  {
    std::lock_guard lock(mutex_);
    short_body = expected_ && pushed_ != *expected_;
  }
  if (short_body) return fail();
  BodyStream::Done done;
  std::shared_ptr<MediaBudget::Reservation> held;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || failed_) return;
    ended_ = true;
    if (pending_) {
      done = std::move(pending_->done);
      pending_.reset();
      held = std::move(held_);
    }
  }
  if (done) done(BodyStream::Status::end, 0);
}

void BodyPipe::fail() {
  BodyStream::Done done;
  std::shared_ptr<MediaBudget::Reservation> held;
  std::string dropped;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || failed_) return;
    failed_ = true;
    dropped.swap(buffer_);
    head_ = 0;
    if (pending_) {
      done = std::move(pending_->done);
      pending_.reset();
      held = std::move(held_);
    }
  }
  if (done) done(BodyStream::Status::failed, 0);
}

std::function<void()> BodyPipe::after_drain_locked() {
  std::function<void()> room;
  std::function<void(bool)> waiter;
  if (full_ && held_locked() <= cap_ / 2) {
    full_ = false;
    room = on_room_;
  }
  if (room_waiter_ && has_room_locked()) waiter = std::move(room_waiter_);
  if (!room && !waiter) return nullptr;
  return [room = std::move(room), waiter = std::move(waiter)] {
    if (room) room();
    if (waiter) waiter(true);
  };
}

void BodyPipe::read_into(char* out, std::size_t max, BodyStream::Done done) {
  std::function<void()> then;
  std::shared_ptr<MediaBudget::Reservation> held;
  BodyStream::Status status = BodyStream::Status::data;
  std::size_t n = 0;
  {
    std::lock_guard lock(mutex_);
    if (held_locked() > 0) {
      n = std::min(max, held_locked());
      std::memcpy(out, buffer_.data() + head_, n);
      head_ += n;
      if (head_ == buffer_.size()) {
        buffer_.clear();
        head_ = 0;
      } else if (head_ >= cap_ / 2) {
        buffer_.erase(0, head_);
        head_ = 0;
      }
      then = after_drain_locked();
    } else if (failed_ || ended_) {
      status = failed_ ? BodyStream::Status::failed : BodyStream::Status::end;
      held = std::move(held_);
    } else {
      pending_ = PendingRead{out, max, std::move(done)};
      return;
    }
  }
  if (then) then();
  done(status, n);
}

bool BodyPipe::cancel_read() {
  std::lock_guard lock(mutex_);
  if (!pending_) return false;
  pending_.reset();
  return true;
}

void BodyPipe::reader_gone() {
  std::function<void()> gone;
  std::function<void(bool)> waiter;
  std::shared_ptr<MediaBudget::Reservation> held;
  std::string dropped;
  {
    std::lock_guard lock(mutex_);
    gone_ = true;
    pending_.reset();
    dropped.swap(buffer_);
    head_ = 0;
    gone = std::move(on_reader_gone_);
    waiter = std::move(room_waiter_);
    held = std::move(held_);
  }
  if (gone) gone();
  if (waiter) waiter(false);
}

Task<bool> BodyPipe::room() {
  auto initiation = [this](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    std::optional<bool> now;
    {
      std::lock_guard lock(mutex_);
      if (gone_ || failed_)
        now = false;
      else if (has_room_locked())
        now = true;
      else
        room_waiter_ = [waiting](bool ok) { resume_with(waiting, ok); };
    }
    if (now) resume_with(waiting, *now);
  };
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
      initiation, boost::asio::use_awaitable);
}

std::size_t BodyPipe::most_held() const {
  std::lock_guard lock(mutex_);
  return most_held_;
}

std::uint64_t BodyPipe::pushed() const {
  std::lock_guard lock(mutex_);
  return pushed_;
}

Task<BodyRead> read_body(BodyStream& stream, char* out, std::size_t max) {
  auto initiation = [&](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    stream.read(out, max, [waiting](BodyStream::Status status, std::size_t n) {
      resume_with(waiting, BodyRead{status, n});
    });
  };
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                 void(BodyRead)>(initiation,
                                                                 boost::asio::use_awaitable);
}

}  // namespace velmo
