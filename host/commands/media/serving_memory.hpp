#pragma once

// The one bound on the memory that serving media holds: every body buffer of
// the serving path (a streamed body's pipe, a range fetched into the chunk
// store, a range answer from memory) is reserved from MediaBudget first, and
// a request waits its turn for it without holding anything. With the chunk
// store's own MAX_CHUNKS this bounds the bytes held whatever the number, size
// or kind of requests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "commands/media/waiting_line.hpp"
#include "framework/runtime.hpp"
#include "framework/scheme.hpp"

namespace velmo {

inline constexpr std::uint64_t MEDIA_BODY_BUDGET = 64ull << 20;
// What one streamed body holds at most between its producer and its reader.
inline constexpr std::size_t PIPE_CAP = 256u << 10;
// The piece a producer or a consumer of a pipe holds in hand.
inline constexpr std::size_t PIPE_PIECE = 64u << 10;
// What a pipe reserves: its buffer and a piece in hand on either side.
inline constexpr std::uint64_t PIPE_RESERVED = PIPE_CAP + 2 * PIPE_PIECE;

class MediaBudget : public std::enable_shared_from_this<MediaBudget> {
 public:
  explicit MediaBudget(std::uint64_t capacity = MEDIA_BODY_BUDGET) : capacity_(capacity) {}
  MediaBudget(const MediaBudget&) = delete;
  MediaBudget& operator=(const MediaBudget&) = delete;

  // Bytes taken from the budget, given back when this goes.
  class Reservation {
   public:
    Reservation(std::shared_ptr<MediaBudget> budget, std::uint64_t bytes)
        : budget_(std::move(budget)), bytes_(bytes) {}
    ~Reservation() { budget_->release(bytes_); }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    std::uint64_t bytes() const { return bytes_; }

   private:
    std::shared_ptr<MediaBudget> budget_;
    std::uint64_t bytes_;
  };

  // Waits its turn, first come first served, until `bytes` (at most the
  // whole budget) are free. nullptr when the web view lets `life`'s request
  // go first: the waiter then leaves the queue at once.
  Task<std::shared_ptr<Reservation>> reserve(std::uint64_t bytes,
                                             std::shared_ptr<RequestLife> life = nullptr);

  std::uint64_t capacity() const { return capacity_; }
  std::uint64_t in_use() const;
  // The most ever reserved at once.
  std::uint64_t peak() const;
  std::size_t waiting() const;

 private:
  struct Waiter : LineWaiter {
    std::uint64_t bytes = 0;
  };
  void release(std::uint64_t bytes);
  // Grants the waiters at the front that fit; their resumes go to `out`.
  void grant_locked(LineResumes& out);

  const std::uint64_t capacity_;
  mutable std::mutex mutex_;
  std::uint64_t in_use_ = 0;
  std::uint64_t peak_ = 0;
  std::list<std::shared_ptr<Waiter>> queue_;
};

// What one read of a body stream gave.
struct BodyRead {
  BodyStream::Status status = BodyStream::Status::failed;
  std::size_t size = 0;
};
// Reads the next bytes of `stream` into `out` on the runtime.
Task<BodyRead> read_body(BodyStream& stream, char* out, std::size_t max);

// A bounded buffer between the producer of a body (the service's answer, a
// cached file) and its one reader (the web view, or the disk cache's writer).
// A full pipe makes its producer wait; a reader that goes away stops it.
class BodyPipe : public std::enable_shared_from_this<BodyPipe> {
 public:
  // `held` is what the pipe's memory was reserved as; it is given back once
  // the reader has had the end, or has gone.
  static std::shared_ptr<BodyPipe> make(std::shared_ptr<MediaBudget::Reservation> held,
                                        std::size_t cap = PIPE_CAP);
  explicit BodyPipe(std::shared_ptr<MediaBudget::Reservation> held, std::size_t cap)
      : cap_(cap), held_(std::move(held)) {}
  BodyPipe(const BodyPipe&) = delete;
  BodyPipe& operator=(const BodyPipe&) = delete;

  // The producer's side.
  enum class Push { taken, full, gone };
  // All of `piece` or nothing: `full` takes nothing and calls the room
  // handler once the reader has made room; `gone` means nobody reads any
  // more, or the piece went past the expected length.
  Push push(std::string_view piece);
  // The body is exactly this long: fewer bytes at the end, or more, fail it.
  void expect(std::uint64_t length);
  void finish();
  void fail();
  // Set before the first push; each may run on any thread.
  void on_room(std::function<void()> handler);
  void on_reader_gone(std::function<void()> handler);
  // For a producer on the runtime: waits until a piece of PIPE_PIECE fits;
  // false when the reader has gone.
  Task<bool> room();

  // The reader's side: the one reader of the pipe. Letting go of it stops
  // the producer.
  std::shared_ptr<BodyStream> reader();
  // The most bytes it ever held at once.
  std::size_t most_held() const;
  std::uint64_t pushed() const;

 private:
  class Reader;
  void read_into(char* out, std::size_t max, BodyStream::Done done);
  bool cancel_read();
  void reader_gone();
  std::size_t held_locked() const { return buffer_.size() - head_; }
  bool has_room_locked() const { return held_locked() + PIPE_PIECE <= cap_ || held_locked() == 0; }
  // What must run once the lock is left, after bytes were taken out.
  std::function<void()> after_drain_locked();

  const std::size_t cap_;
  mutable std::mutex mutex_;
  std::string buffer_;
  std::size_t head_ = 0;  // bytes of buffer_ already read
  std::size_t most_held_ = 0;
  std::uint64_t pushed_ = 0;
  std::optional<std::uint64_t> expected_;
  bool ended_ = false, failed_ = false, gone_ = false, full_ = false, reader_made_ = false;
  std::shared_ptr<MediaBudget::Reservation> held_;
  struct PendingRead {
    char* out = nullptr;
    std::size_t max = 0;
    BodyStream::Done done;
  };
  std::optional<PendingRead> pending_;
  std::function<void()> on_room_, on_reader_gone_;
  std::function<void(bool)> room_waiter_;
};

}  // namespace velmo
