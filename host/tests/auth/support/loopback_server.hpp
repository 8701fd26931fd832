#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/stand_in_process.hpp"

namespace velmo::testing {

// One request as the peer saw it.
struct SeenRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  bool has(const std::string& name) const { return headers.count(name) != 0; }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// What the peer does with a request: write these bytes and close, or write
// them and keep the connection open without another word.
struct ScriptedAnswer {
  std::string raw;
  bool hang = false;
};

// A complete HTTP/1.1 answer with Content-Length.
ScriptedAnswer http_answer(int status, const std::string& body,
                           const std::string& content_type = "application/json");

// An HTTP peer on 127.0.0.1 (a free port) that records every request and
// answers each through the script. One thread per connection.
class LoopbackServer {
 public:
  using Script = std::function<ScriptedAnswer(const SeenRequest&)>;
  explicit LoopbackServer(Script script);
  ~LoopbackServer();

  unsigned short port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<SeenRequest> requests();

 private:
  void accept_loop();
  void serve(int fd);

  Script script_;
  int listen_fd_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::vector<SeenRequest> seen_;
  std::vector<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A raw TCP exchange with a loopback port: sends `bytes`, then reads until
// the peer closes. Answers what came back ("" when the connection failed).
std::string raw_exchange(unsigned short port, const std::string& bytes);

// Opens a connection and sends nothing; the socket is closed by the caller.
int open_silent_connection(unsigned short port);

// The stand-in service, started on a free port for one test.
class DevServer {
 public:
  explicit DevServer(const std::vector<std::string>& extra_args = {});
  ~DevServer();
  bool running() const { return process_ != nullptr; }
  std::string origin() const {
    return "http://127.0.0.1:" + std::to_string(process_ ? process_->port() : 0);
  }
  std::string api_base() const { return origin() + "/api"; }

 private:
  std::unique_ptr<StandInProcess> process_;
};

// Whether the stand-in is part of this build.
bool devserver_available();

// A plain HTTP call for tests (libcurl): status and body. Follows no redirects.
struct PlainAnswer {
  long status = 0;
  std::string body;
  std::string location;
};
PlainAnswer plain_http(const std::string& method, const std::string& url,
                       const std::string& json_body = {},
                       const std::vector<std::string>& headers = {});

}  // namespace velmo::testing
