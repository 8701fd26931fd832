#include "test_client.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace devserver::test {

namespace asio = boost::asio;
namespace beast = boost::beast;

std::string data_dir() {
  return VELMO_DEVSERVER_DATA_DIR;
}

TestServer::TestServer(bool seed, std::string auto_sign_in, int ping_ms)
    : guard(asio::make_work_guard(ioc)) {
  Config config;
  config.port = 0;
  config.https_port = 0;
  config.seed = seed;
  config.auto_sign_in = std::move(auto_sign_in);
  config.data_dir = data_dir();
  config.ping_ms = ping_ms;
  app = std::make_unique<App>(config, ioc);
  if (auto error = app->release.load(config.data_dir)) throw std::runtime_error(*error);
  app->reset(seed);
  server = std::make_unique<HttpServer>(*app, ioc);
  auto ports =
      server->start(0, 0, config.data_dir + "/tls/cert.pem", config.data_dir + "/tls/key.pem");
  port = ports.first;
  https_port = ports.second;
  app->http_port = port;
  app->https_port = https_port;
  app->start_clock();
  for (int i = 0; i < 3; ++i) threads.emplace_back([this] { ioc.run(); });
}

TestServer::~TestServer() {
  guard.reset();
  ioc.stop();
  for (auto& t : threads) t.join();
  server->stop();  // only now: acceptors are not thread-safe
}

std::string TestServer::token_for(const std::string& email) {
  Reply r = post_json(base() + "/_control/sign-in", {{"email", email}});
  return r.data()["token"].get<std::string>();
}

namespace {

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* out) {
  std::string line(data, size * n);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  return size * n;
}

}  // namespace

Reply send(const Call& call) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, call.timeout_ms);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  std::string ca = data_dir() + "/tls/cert.pem";
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_slist* headers = nullptr;
  for (const auto& h : call.headers) headers = curl_slist_append(headers, h.c_str());
  if (!call.token.empty())
    headers = curl_slist_append(headers, ("Authorization: Bearer " + call.token).c_str());
  if (call.json_body) headers = curl_slist_append(headers, "Content-Type: application/json");
  if (call.method != "GET" && call.method != "DELETE" ? true : !call.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  reply.curl_code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

Reply get(const std::string& url, const std::string& token, std::vector<std::string> headers) {
  Call c;
  c.url = url;
  c.token = token;
  c.headers = std::move(headers);
  return send(c);
}

Reply call_json(const std::string& method, const std::string& url, const json& body,
                const std::string& token) {
  Call c;
  c.method = method;
  c.url = url;
  c.body = body.dump();
  c.json_body = true;
  c.token = token;
  return send(c);
}

Reply post_json(const std::string& url, const json& body, const std::string& token) {
  return call_json("POST", url, body, token);
}

std::string pkce_challenge(const std::string& verifier) {
  return base64url(sha256(verifier));
}

std::string ticket(TestServer& s, const std::string& token, const std::string& ws) {
  Reply r =
      post_json(s.base() + "/api/workspaces/" + ws + "/chat/ws-ticket", json::object(), token);
  return r.data().value("ticket", "");
}

WsClient::WsClient(std::uint16_t port, const std::string& ticket) : ws_(ioc_) {
  asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
  beast::get_lowest_layer(ws_).connect(ep);
  ws_.handshake("127.0.0.1:" + std::to_string(port), "/api/chat/ws?ticket=" + ticket);
  // The server counts a socket in only once its side of the handshake has
  // finished, and says so with "ready": until then a frame that a test's next
  // request sends would pass this socket by. What arrives up to "ready" is
  // kept for the test to read.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  bool closed = false;
  while (auto text = read_text(deadline, closed)) {
    early_.push_back(*text);
    if (json::parse(*text, nullptr, false).value("type", "") == "ready") break;
  }
}

void WsClient::send(const json& frame) {
  ws_.write(asio::buffer(frame.dump()));
}

std::optional<std::string> WsClient::read_text(std::chrono::steady_clock::time_point deadline,
                                               bool& closed) {
  if (!early_.empty()) {
    std::string text = std::move(early_.front());
    early_.pop_front();
    return text;
  }
  auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::milliseconds(0)) return std::nullopt;
  beast::flat_buffer buffer;
  beast::error_code ec;
  bool done = false;
  ws_.async_read(buffer, [&](beast::error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  ioc_.restart();
  ioc_.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(left));
  if (!done) {
    beast::get_lowest_layer(ws_).cancel();
    ioc_.restart();
    ioc_.run();
    return std::nullopt;
  }
  if (ec) {
    closed = true;
    return std::nullopt;
  }
  return beast::buffers_to_string(buffer.data());
}

bool WsClient::sees(const std::string& type, int wait_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  bool closed = false;
  while (auto text = read_text(deadline, closed)) {
    auto frame = json::parse(*text, nullptr, false);
    if (frame.value("type", "") == type) {
      last_ = frame;
      return true;
    }
  }
  return false;
}

WsClient::Heard WsClient::listen(int wait_ms) {
  Heard heard;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (auto text = read_text(deadline, heard.closed)) heard.texts.push_back(*text);
  return heard;
}

json WsClient::next(const std::string& type, int wait_ms) {
  if (sees(type, wait_ms)) return last_;
  ADD_FAILURE() << "no \"" << type << "\" frame arrived";
  return nullptr;
}

}  // namespace devserver::test
