#include "loopback_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <istream>
#include <thread>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace velmo::testing {

struct LoopbackServer::Impl {
  Script script;
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::thread thread;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::condition_variable released;
  bool holding = false;
  std::vector<SeenRequest> seen;
  std::vector<std::thread> connections;

  void serve(tcp::socket socket) {
    boost::system::error_code ec;
    asio::streambuf buffer;
    asio::read_until(socket, buffer, "\r\n\r\n", ec);
    if (ec) return;
    std::istream in(&buffer);
    SeenRequest request;
    std::string line, version;
    std::getline(in, line);
    {
      auto first = line.find(' '), second = line.rfind(' ');
      request.method = line.substr(0, first);
      request.target = line.substr(first + 1, second - first - 1);
    }
    while (std::getline(in, line) && line != "\r") {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.headers[name] = value;
    }
    {
      std::lock_guard lock(mutex);
      seen.push_back(request);
    }
    std::string reply = script(request);
    if (!reply.empty()) asio::write(socket, asio::buffer(reply), ec);
    {
      std::unique_lock lock(mutex);
      released.wait(lock, [this] { return !holding || stopping; });
    }
    socket.shutdown(tcp::socket::shutdown_both, ec);
  }

  void run() {
    while (!stopping) {
      boost::system::error_code ec;
      tcp::socket socket(io);
      acceptor.accept(socket, ec);
      if (ec || stopping) break;
      std::lock_guard lock(mutex);
      connections.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
    }
  }
};

LoopbackServer::LoopbackServer(Script script) : impl_(std::make_unique<Impl>()) {
  impl_->script = std::move(script);
  impl_->thread = std::thread([this] { impl_->run(); });
}

void LoopbackServer::hold_connections() {
  std::lock_guard lock(impl_->mutex);
  impl_->holding = true;
}

void LoopbackServer::release() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->holding = false;
  }
  impl_->released.notify_all();
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->released.notify_all();
  // Wake the blocking accept with a connection of our own.
  boost::system::error_code ec;
  asio::io_context io;
  tcp::socket poke(io);
  poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port()), ec);
  impl_->thread.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(impl_->mutex);
    connections.swap(impl_->connections);
  }
  for (auto& t : connections) t.join();
}

std::uint16_t LoopbackServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string LoopbackServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

std::vector<SeenRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

std::string LoopbackServer::response(
    int status, const std::vector<std::pair<std::string, std::string>>& headers,
    const std::string& body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return out + body;
}

LoopbackServer::Script LoopbackServer::ranged_file(std::string file, std::string type) {
  return [file = std::move(file), type = std::move(type)](const SeenRequest& r) {
    auto it = r.headers.find("range");
    unsigned long long start = 0, end = 0;
    if (it == r.headers.end() ||
        std::sscanf(it->second.c_str(), "bytes=%llu-%llu", &start, &end) != 2)
      return response(200, {{"Content-Type", type}}, file);
    std::uint64_t last = std::min<std::uint64_t>(end, file.size() - 1);
    return response(
        206,
        {{"Content-Type", type},
         {"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(last) + "/" +
                               std::to_string(file.size())}},
        file.substr(start, last - start + 1));
  };
}

}  // namespace velmo::testing
