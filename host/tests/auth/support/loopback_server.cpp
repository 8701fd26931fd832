#include "tests/auth/support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tests/support/plain_http.hpp"
#include "tests/support/stand_in_process.hpp"

namespace velmo::testing {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool write_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads one request: head, then a Content-Length body. False on EOF or error.
bool read_request(int fd, SeenRequest& out) {
  std::string data;
  char buf[65536];
  size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  std::string head = data.substr(0, head_end);
  std::string rest = data.substr(head_end + 4);
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t s1 = first.find(' '), s2 = first.rfind(' ');
  out.method = first.substr(0, s1);
  out.target = first.substr(s1 + 1, s2 - s1 - 1);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos)
      out.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
    pos = end + 2;
  }
  size_t length = out.has("content-length") ? std::stoul(out.header("content-length")) : 0;
  while (rest.size() < length) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    rest.append(buf, static_cast<size_t>(n));
  }
  out.body = rest.substr(0, length);
  return true;
}

int connect_loopback(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ScriptedAnswer http_answer(int status, const std::string& body, const std::string& content_type) {
  std::string raw = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
  if (!content_type.empty()) raw += "Content-Type: " + content_type + "\r\n";
  raw += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  return {raw, false};
}

LoopbackServer::LoopbackServer(Script script) : script_(std::move(script)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listen_fd_, 64);
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stop_cv_.notify_all();
  for (auto& t : threads_) t.join();
}

std::vector<SeenRequest> LoopbackServer::requests() {
  std::lock_guard lock(mutex_);
  return seen_;
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackServer::serve(int fd) {
  SeenRequest request;
  if (read_request(fd, request)) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(request);
    }
    ScriptedAnswer answer = script_(request);
    if (answer.hang) {
      write_all(fd, answer.raw);
      std::unique_lock lock(mutex_);
      stop_cv_.wait(lock, [this] { return stopping_.load(); });
    } else {
      write_all(fd, answer.raw);
    }
  }
  std::lock_guard lock(mutex_);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

std::string raw_exchange(unsigned short port, const std::string& bytes) {
  int fd = connect_loopback(port);
  if (fd < 0) return {};
  write_all(fd, bytes);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

int open_silent_connection(unsigned short port) {
  return connect_loopback(port);
}

bool devserver_available() {
  return StandInProcess::available();
}

DevServer::DevServer(const std::vector<std::string>& extra_args) {
  if (!devserver_available()) return;
  try {
    process_ = std::make_unique<StandInProcess>(extra_args);
  } catch (const std::runtime_error&) {
    // Not running: the tests that need it say so.
  }
}

DevServer::~DevServer() = default;

PlainAnswer plain_http(const std::string& method, const std::string& url,
                       const std::string& json_body, const std::vector<std::string>& headers) {
  std::vector<std::string> lines = headers;
  std::optional<std::string> body;
  if (!json_body.empty()) {
    lines.push_back("Content-Type: application/json");
    body = json_body;
  }
  PlainExchange got = plain_exchange(method, url, body, lines, 30);
  return {got.status, std::move(got.body), std::move(got.location)};
}

}  // namespace velmo::testing
