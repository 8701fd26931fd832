#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmo::transfer::testing {

struct SeenRequest {
  std::string method, target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  const std::string* header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
};

struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// A scripted HTTP(S) peer on 127.0.0.1, one thread per connection.
class TestServer {
 public:
  enum class Mode { plain, tls };
  explicit TestServer(Mode mode = Mode::plain);
  ~TestServer();

  // Builds the answer to each request (default: 200, empty).
  void answer_with(std::function<Answer(const SeenRequest&)> handler);
  // Answers as soon as the head is in, then reads and drops the body.
  void answer_before_body(bool early);
  // New connections wait, before TLS or before reading, until release().
  void hold();
  void release();

  std::string url(const std::string& path) const;
  int port() const { return port_; }
  std::vector<SeenRequest> requests();
  // Blocks until `n` connections have been accepted.
  void wait_for_connections(int n);
  // Blocks until `n` connections have ended: their peer closed them, or
  // they failed.
  void wait_for_ended_connections(int n);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Mode mode_;
  int port_ = 0;
};

}  // namespace velmo::transfer::testing
