#include "support/test_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <list>

namespace velmo::transfer::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct TestServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  std::thread accept_thread;
  std::list<std::thread> connections;
  std::mutex mutex;
  std::condition_variable cv;
  bool held = false, early = false, stopping = false;
  int accepted = 0, ended = 0;
  std::vector<SeenRequest> seen;
  std::vector<std::shared_ptr<tcp::socket>> sockets;
  std::function<Answer(const SeenRequest&)> handler = [](const SeenRequest&) { return Answer{}; };

  template <class Stream>
  void serve(Stream& stream) {
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(std::numeric_limits<std::uint64_t>::max());
      beast::error_code ec;
      http::read_header(stream, buffer, parser, ec);
      if (ec) return;
      bool answer_early;
      {
        std::lock_guard lock(mutex);
        answer_early = early;
      }
      SeenRequest req;
      auto& head = parser.get();
      req.method = std::string(head.method_string());
      req.target = std::string(head.target());
      for (const auto& field : head) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        req.headers[name] = std::string(field.value());
      }
      if (!answer_early) {
        http::read(stream, buffer, parser, ec);
        if (ec) return;
        req.body = std::move(parser.get().body());
      }
      Answer answer;
      {
        std::lock_guard lock(mutex);
        seen.push_back(req);
      }
      answer = handler(req);
      http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
      for (const auto& [name, value] : answer.headers) res.set(name, value);
      res.body() = answer.body;
      res.prepare_payload();
      res.keep_alive(!answer_early);
      http::write(stream, res, ec);
      if (ec) return;
      if (answer_early) {
        // Take whatever body still comes, as a server closing politely does.
        char sink[65536];
        while (!ec) stream.read_some(asio::buffer(sink), ec);
        return;
      }
    }
  }

  void connection(std::shared_ptr<tcp::socket> socket, bool use_tls) {
    {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return !held || stopping; });
      if (stopping) return;
    }
    if (use_tls) {
      beast::ssl_stream<tcp::socket&> stream(*socket, tls);
      beast::error_code ec;
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (!ec) serve(stream);
    } else {
      serve(*socket);
    }
    beast::error_code ignored;
    socket->shutdown(tcp::socket::shutdown_both, ignored);
    std::lock_guard lock(mutex);
    ++ended;
    cv.notify_all();
  }
};

TestServer::TestServer(Mode mode) : impl_(std::make_unique<Impl>()), mode_(mode) {
  if (mode == Mode::tls) {
    std::string dir = std::string(VELMO_TEST_CERT);
    dir = dir.substr(0, dir.rfind('/'));
    impl_->tls.use_certificate_chain_file(dir + "/cert.pem");
    impl_->tls.use_private_key_file(dir + "/key.pem", asio::ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  impl_->accept_thread = std::thread([this] {
    for (;;) {
      auto socket = std::make_shared<tcp::socket>(impl_->io);
      beast::error_code ec;
      impl_->acceptor.accept(*socket, ec);
      std::lock_guard lock(impl_->mutex);
      if (ec || impl_->stopping) return;
      ++impl_->accepted;
      impl_->sockets.push_back(socket);
      impl_->connections.emplace_back(
          [this, socket] { impl_->connection(socket, mode_ == Mode::tls); });
      impl_->cv.notify_all();
    }
  });
}

TestServer::~TestServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    beast::error_code ignored;
    for (auto& s : impl_->sockets) s->shutdown(tcp::socket::shutdown_both, ignored);
  }
  impl_->cv.notify_all();
  beast::error_code ignored;
  impl_->acceptor.cancel(ignored);
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  impl_->accept_thread.join();
  for (auto& t : impl_->connections) t.join();
}

void TestServer::answer_with(std::function<Answer(const SeenRequest&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

void TestServer::answer_before_body(bool early) {
  std::lock_guard lock(impl_->mutex);
  impl_->early = early;
}

void TestServer::hold() {
  std::lock_guard lock(impl_->mutex);
  impl_->held = true;
}

void TestServer::release() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->held = false;
  }
  impl_->cv.notify_all();
}

std::string TestServer::url(const std::string& path) const {
  return std::string(mode_ == Mode::tls ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> TestServer::requests() {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

void TestServer::wait_for_connections(int n) {
  std::unique_lock lock(impl_->mutex);
  impl_->cv.wait(lock, [&] { return impl_->accepted >= n; });
}

void TestServer::wait_for_ended_connections(int n) {
  std::unique_lock lock(impl_->mutex);
  impl_->cv.wait(lock, [&] { return impl_->ended >= n; });
}

}  // namespace velmo::transfer::testing
