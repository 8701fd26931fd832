#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/curl_easy.hpp"

namespace velmo::transfer {

using EasyHandle = CurlEasy;

// A new HTTP client for one transfer: the program's user agent, 20 s to
// connect, no limit on the whole request. Never reused.
EasyHandle transfer_client();

// The request body, pulled by the HTTP client as the connection drains.
class BodySource {
 public:
  enum class Status { data, end, wait, fail };
  struct Pull {
    Status status;
    std::size_t size = 0;
  };
  virtual ~BodySource() = default;
  // Copies at most `max` bytes into `out`. `wait` pauses the body until
  // TransferControl::wake; `fail` ends the request with an error.
  virtual Pull pull(char* out, std::size_t max) = 0;
};

// Reaches a running transfer from other threads.
class TransferControl {
 public:
  // Stops the request at once; run() then answers `cancelled`.
  void cancel();
  // The body may have more to give: ask it again.
  void wake();
  bool cancelled();

 private:
  friend class Transfer;
  void attach(CURLM* multi);
  void detach();
  std::mutex mutex_;
  CURLM* multi_ = nullptr;
  bool cancelled_ = false;
};

// The response head: its final status and headers (lower-case names).
struct ResponseHead {
  long status = 0;
  std::map<std::string, std::string> headers;
  const std::string* header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
  std::optional<std::uint64_t> content_length() const;
};

// One HTTP request on its own client, run to its end on the calling thread.
class Transfer {
 public:
  enum class Outcome { complete, failed, cancelled };

  Transfer(EasyHandle easy, const std::string& url);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // A PUT of exactly `length` bytes pulled from `body`.
  void put(std::uint64_t length, std::unique_ptr<BodySource> body);
  // A request header line, "Name: value"; kept out of every log.
  void add_header(const std::string& line);
  // Called once the final head is in; answering false stops the request.
  void on_head(std::function<bool(const ResponseHead&)> handler);
  // Called with each piece of the response body; false stops the request.
  void on_data(std::function<bool(std::string_view)> handler);

  std::shared_ptr<TransferControl> control() const { return control_; }

  Outcome run();
  // After run(): the head, if one arrived.
  const std::optional<ResponseHead>& head() const { return head_; }

 private:
  static std::size_t read_cb(char* out, std::size_t size, std::size_t n, void* self);
  static std::size_t header_cb(char* line, std::size_t size, std::size_t n, void* self);
  static std::size_t write_cb(char* data, std::size_t size, std::size_t n, void* self);

  EasyHandle easy_;
  std::string url_;
  curl_slist* headers_ = nullptr;
  std::unique_ptr<BodySource> body_;
  bool body_paused_ = false;
  std::function<bool(const ResponseHead&)> head_handler_;
  std::function<bool(std::string_view)> data_handler_;
  ResponseHead pending_;
  std::optional<ResponseHead> head_;
  bool stopped_by_handler_ = false;
  std::shared_ptr<TransferControl> control_ = std::make_shared<TransferControl>();
};

}  // namespace velmo::transfer
