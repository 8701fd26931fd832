// A devserver running inside the test process, and small HTTP and WebSocket
// clients that talk to it over loopback.
#pragma once

#include "app.hpp"
#include "http_server.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devserver::test {

using json = nlohmann::json;

struct TestServer {
  explicit TestServer(bool seed = true, std::string auto_sign_in = "", int ping_ms = 25000);
  ~TestServer();

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
  // A bearer token for a seeded address, through the control interface.
  std::string token_for(const std::string& email);

  boost::asio::io_context ioc;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
  std::unique_ptr<App> app;
  std::unique_ptr<HttpServer> server;
  std::vector<std::thread> threads;
  std::uint16_t port = 0, https_port = 0;
};

struct Reply {
  long status = 0;
  int curl_code = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  json json_body() const { return json::parse(body, nullptr, false); }
  json data() const { return json_body().value("data", json()); }
};

struct Call {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::vector<std::string> headers;  // "name: value"
  std::string token;                 // adds the bearer header
  bool json_body = false;
  long timeout_ms = 10000;
};

Reply send(const Call& call);
Reply get(const std::string& url, const std::string& token = "",
          std::vector<std::string> headers = {});
Reply post_json(const std::string& url, const json& body, const std::string& token = "");
Reply call_json(const std::string& method, const std::string& url, const json& body,
                const std::string& token = "");

std::string pkce_challenge(const std::string& verifier);
std::string data_dir();

// A realtime client; the server has counted it in once it is constructed.
class WsClient {
 public:
  WsClient(std::uint16_t port, const std::string& ticket);  // throws when refused
  void send(const json& frame);
  // The next frame of that type; skips others (pings included unless asked for).
  // Fails the test and answers null after `wait_ms` without one: long enough
  // for a machine busy with other builds, as a frame that comes is awaited
  // only until it does.
  json next(const std::string& type, int wait_ms = 15000);
  // True when a frame of that type arrives within `wait_ms`.
  bool sees(const std::string& type, int wait_ms);
  // Every text that arrives within `wait_ms`, and whether the server closed the socket.
  struct Heard {
    std::vector<std::string> texts;
    bool closed = false;
  };
  Heard listen(int wait_ms);

 private:
  // The next text frame before the deadline; nothing when none came in time (the stream is not
  // read again after that) or the server closed it (`closed` is then set).
  std::optional<std::string> read_text(std::chrono::steady_clock::time_point deadline,
                                       bool& closed);

  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  std::deque<std::string> early_;  // read while waiting for "ready"
  json last_;
};

std::string ticket(TestServer& s, const std::string& token, const std::string& ws = "ws-harbour");

}  // namespace devserver::test
