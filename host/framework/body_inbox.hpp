#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/http_client.hpp"
#include "framework/runtime.hpp"

namespace velmo {

// A response body on its way from the network thread to the task that
// keeps it (writing to disk, say): the network thread only queues pieces,
// and pauses while a few mebibytes wait, so that a slow disk holds up this
// exchange and no other.
class BodyInbox {
 public:
  static constexpr std::size_t LIMIT = 4 * 1024 * 1024;

  // The exchange's data handler: queues the piece, or pauses the exchange.
  // A piece of no bytes is taken and dropped.
  HttpExchange::Take offer(std::string_view piece);
  // The exchange's end, from its `done`.
  void end(HttpExchange::Outcome outcome);

  // The pieces that came so far (none once the body has ended), or the end.
  struct Batch {
    std::deque<std::string> pieces;
    std::optional<HttpExchange::Outcome> ended;
  };
  // Waits for the next pieces or the end; wakes the exchange it paused.
  Task<Batch> next(HttpControl& control);

 private:
  Batch take();
  Batch take_locked();

  std::mutex mutex_;
  std::deque<std::string> pieces_;
  std::size_t bytes_ = 0;
  bool paused_ = false;
  std::optional<HttpExchange::Outcome> ended_;
  std::function<void()> waiting_;
};

}  // namespace velmo
