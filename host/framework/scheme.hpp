#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class App;

// Whether the web view still wants the answer to a request: it may let a
// request go (a page that went away, an aborted fetch) before it is answered.
class RequestLife {
 public:
  bool gone() const;
  // `fn` runs once when the web view lets the request go, at once (on this
  // thread) when it already has; never under a lock of the caller's. The
  // answer lets `forget` drop it again.
  std::uint64_t on_gone(std::function<void()> fn);
  void forget(std::uint64_t id);
  // The platform's side: the web view has let the request go.
  void let_go();

 private:
  mutable std::mutex mutex_;
  bool gone_ = false;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks_;
};

// A request of the web view to one of the program's URL schemes.
struct SchemeRequest {
  std::string method;
  std::string uri;                             // the whole URL
  std::string path;                            // its path, percent-encoded as it came
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::shared_ptr<RequestLife> life = std::make_shared<RequestLife>();

  const std::string* header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
};

// A response body that is read while it arrives: the web view pulls it a
// piece at a time, so its producer holds no more than a small buffer. Letting
// go of the stream tells the producer that nobody reads any more.
class BodyStream {
 public:
  enum class Status { data, end, failed };
  using Done = std::function<void(Status, std::size_t)>;
  virtual ~BodyStream() = default;
  // Copies at most `max` (> 0) bytes into `out` and calls `done` once, on any
  // thread (this one included), with how many: at least one with `data`, none
  // with `end` or `failed`. One read at a time.
  virtual void read(char* out, std::size_t max, Done done) = 0;
  // Drops the read in progress, if any: true when it was still waiting, and
  // then `out` is never written and `done` never called.
  virtual bool cancel_read() = 0;
};

// A body that is in memory already, read as a stream.
std::shared_ptr<BodyStream> memory_body(std::string bytes);

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;
  // When set, the body is read from here instead of `body`: `stream_length`
  // bytes, or as many as come when that is unknown.
  std::shared_ptr<BodyStream> stream;
  std::optional<std::uint64_t> stream_length;
  // Kept until the web view has taken the whole body: what bounds the
  // bodies in flight is released only then.
  std::shared_ptr<void> hold;
};

// Finishes the request; safe to call from any thread, exactly once.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(App&, SchemeRequest, SchemeResponder)>;

}  // namespace velmo
