#include "http_server.hpp"

#include "app.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdio>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

constexpr std::uint64_t kBodyLimit = kFileLimit + 1024 * 1024;
constexpr auto tuple_token = asio::as_tuple(use_awaitable);

// Sends `body` no faster than `per_second` bytes a second, in pieces of a
// twentieth of that.
template <class Stream>
awaitable<boost::system::error_code> write_paced(Stream& stream, std::string_view body,
                                                 std::uint64_t per_second) {
  auto start = std::chrono::steady_clock::now();
  std::size_t piece = static_cast<std::size_t>(std::max<std::uint64_t>(1, per_second / 20));
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (std::size_t sent = 0; sent < body.size();) {
    std::size_t n = std::min(piece, body.size() - sent);
    auto [ec, wn] =
        co_await asio::async_write(stream, asio::buffer(body.data() + sent, n), tuple_token);
    if (ec) co_return ec;
    sent += n;
    // When the next piece is due by the rate.
    auto due = start + std::chrono::microseconds(sent * 1000000 / per_second);
    timer.expires_at(due);
    co_await timer.async_wait(tuple_token);
  }
  co_return boost::system::error_code{};
}

// Sends `body` over and over as the chunks of a body without end (at
// `per_second` when given), until the client goes.
template <class Stream>
awaitable<void> write_endless(Stream& stream, std::string_view body,
                              std::optional<std::uint64_t> per_second) {
  if (body.empty()) body = " ";
  char size_line[32];
  const int size_length = std::snprintf(size_line, sizeof size_line, "%zx\r\n", body.size());
  for (;;) {
    auto [ec, n] = co_await asio::async_write(
        stream, asio::buffer(size_line, static_cast<std::size_t>(size_length)), tuple_token);
    if (ec) co_return;
    if (per_second) {
      if (co_await write_paced(stream, body, *per_second)) co_return;
    } else {
      auto [body_ec, body_n] = co_await asio::async_write(stream, asio::buffer(body), tuple_token);
      if (body_ec) co_return;
    }
    auto [end_ec, end_n] = co_await asio::async_write(stream, asio::buffer("\r\n", 2), tuple_token);
    if (end_ec) co_return;
  }
}

template <class Stream>
awaitable<void> write_response(Stream& stream, HttpResponse& res, const std::optional<Fault>& fault,
                               bool& keep_alive) {
  if (fault) {
    for (const auto& name : fault->strip_headers) res.erase(name);
    for (const auto& [name, value] : fault->add_headers) res.set(name, value);
  }
  bool raw = fault && (fault->break_after || fault->stall_after || fault->reset_after ||
                       fault->no_content_length || fault->bytes_per_second || fault->endless ||
                       fault->overrun);
  if (!raw) {
    res.keep_alive(keep_alive);
    co_await http::async_write(stream, res, tuple_token);
    co_return;
  }
  // Hand-written answers: the head as Beast makes it, then as much body as
  // the fault allows, as fast as it allows.
  if (fault->endless) {
    keep_alive = false;
    res.keep_alive(false);
    std::string body = std::move(res.body());
    res.body().clear();
    res.chunked(true);
    http::response_serializer<http::string_body> sr{res};
    auto [ec, n] = co_await http::async_write_header(stream, sr, tuple_token);
    if (!ec) co_await write_endless(stream, body, fault->bytes_per_second);
    co_return;
  }
  if (fault->break_after || fault->no_content_length) keep_alive = false;
  res.keep_alive(keep_alive);
  if (fault->no_content_length) res.erase(http::field::content_length);
  std::string body = std::move(res.body());
  res.body().clear();
  if (!fault->no_content_length) res.content_length(body.size());
  http::response_serializer<http::string_body> sr{res};
  co_await http::async_write_header(stream, sr, tuple_token);
  std::optional<std::size_t> cut =
      fault->break_after ? fault->break_after
                         : (fault->stall_after ? fault->stall_after : fault->reset_after);
  std::size_t n = cut ? std::min(*cut, body.size()) : body.size();
  if (fault->bytes_per_second)
    co_await write_paced(stream, std::string_view(body.data(), n), *fault->bytes_per_second);
  else
    co_await asio::async_write(stream, asio::buffer(body.data(), n), tuple_token);
  if (fault->overrun && n == body.size()) {
    // A moment after the body, apart from it: a client that has read its
    // answer by then finds these waiting on the connection.
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(std::chrono::milliseconds(50));
    co_await timer.async_wait(tuple_token);
    co_await asio::async_write(stream, asio::buffer(*fault->overrun), tuple_token);
  }
  if (fault->stall_after) {
    // The connection stays open and silent, as a stalled peer's would.
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(std::chrono::minutes(10));
    co_await timer.async_wait(tuple_token);
  }
  if (fault->reset_after) {
    // A zero linger turns the close into a reset.
    auto& socket = beast::get_lowest_layer(stream).socket();
    beast::error_code ec;
    socket.set_option(asio::socket_base::linger(true, 0), ec);
    socket.close(ec);
  }
}

// Reads the body, no faster than `rate` bytes a second when a fault asks so.
template <class Stream>
awaitable<beast::error_code> read_body(Stream& stream, beast::flat_buffer& buffer,
                                       http::request_parser<http::string_body>& parser,
                                       std::optional<std::size_t> rate) {
  if (!rate) {
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, tuple_token);
    co_return ec;
  }
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto start = std::chrono::steady_clock::now();
  std::uint64_t taken = 0;
  while (!parser.is_done()) {
    auto [ec, n] = co_await http::async_read_some(stream, buffer, parser, tuple_token);
    if (ec) co_return ec;
    taken += n;
    timer.expires_at(start + std::chrono::microseconds(taken * 1000000 / *rate));
    co_await timer.async_wait(tuple_token);
  }
  co_return beast::error_code{};
}

// One request read whole, with the fault that applies to it.
struct Incoming {
  Request req;
  std::optional<Fault> fault;
  bool is_control = false;
};

// Reads the head, takes the route's fault, then reads the body. Nothing when
// the connection should end (a read failed or a body was too large).
template <class Stream>
awaitable<std::optional<Incoming>> read_request(App& app, Stream& stream,
                                                beast::flat_buffer& buffer, bool tls,
                                                const asio::ip::address& remote) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(kBodyLimit);
  parser.header_limit(64 * 1024);
  auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, tuple_token);
  if (ec) co_return std::nullopt;

  Incoming in;
  take_target(in.req, parser.get().target());
  in.is_control = in.req.path.rfind("/_control", 0) == 0;
  if (!in.is_control)
    in.fault = app.faults.take(std::string(parser.get().method_string()), in.req.path);

  if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
    http::response<http::empty_body> cont{http::status::continue_, 11};
    auto [wec, wn] = co_await http::async_write(stream, cont, tuple_token);
    if (wec) co_return std::nullopt;
  }
  auto bec = co_await read_body(stream, buffer, parser,
                                in.fault ? in.fault->read_bytes_per_second : std::nullopt);
  if (bec) {
    if (bec == http::error::body_limit) {
      auto res = error_response(413, "Files up to 500 MB.", "TOO_LARGE");
      res.keep_alive(false);
      co_await http::async_write(stream, res, tuple_token);
    }
    co_return std::nullopt;
  }
  in.req.raw = parser.release();
  in.req.tls = tls;
  in.req.remote = remote;
  co_return in;
}

// Waits as long as a scripted delay asks.
awaitable<void> pause(int ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(std::chrono::milliseconds(ms));
  co_await timer.async_wait(tuple_token);
}

// The answer a scripted status gives instead of the route's.
HttpResponse scripted_answer(const Fault& fault) {
  if (!fault.body) return error_response(*fault.status, "Scripted failure.", "SCRIPTED");
  bool json = (*fault.body)[0] == '{' || (*fault.body)[0] == '[';
  return text_response(*fault.status, *fault.body,
                       json ? "application/json; charset=utf-8" : "text/plain; charset=utf-8");
}

// The realtime upgrade: hands the connection to a socket session. Answers
// false when the ticket was refused (the refusal has been written).
awaitable<bool> upgrade(App& app, beast::tcp_stream& stream, Request& req) {
  auto ticket = req.q("ticket");
  auto who = ticket ? take_ticket(app, *ticket) : std::nullopt;
  if (!who) {
    auto res =
        error_response(401, "That ticket is not valid. Ask for a new one.", "INVALID_TICKET");
    app.log.record(req, 401, std::nullopt, std::nullopt);
    co_await http::async_write(stream, res, tuple_token);
    co_return false;
  }
  app.log.record(req, 101, who->first, std::nullopt);
  auto session = std::make_shared<WsSession>(app, std::move(stream), who->first, who->second);
  session->start(std::move(req.raw));
  co_return true;
}

template <class Stream>
awaitable<void> serve(App& app, Stream& stream, bool tls, asio::ip::address remote) {
  beast::flat_buffer buffer;
  for (;;) {
    std::optional<Incoming> in = co_await read_request(app, stream, buffer, tls, remote);
    if (!in) co_return;
    Request& req = in->req;
    const std::optional<Fault>& fault = in->fault;
    bool keep_alive = req.raw.keep_alive();

    if (fault && fault->delay_ms > 0) co_await pause(fault->delay_ms);
    if (fault && fault->close_unanswered) {
      app.log.record(req, 0, app.user_of(req), fault->id);
      co_return;
    }
    if (fault && fault->no_answer) {
      app.log.record(req, 0, app.user_of(req), fault->id);
      co_await pause(10 * 60 * 1000);
      co_return;
    }

    std::optional<std::string> auth_user;
    HttpResponse res;
    if (fault && fault->status) {
      auth_user = app.user_of(req);
      res = scripted_answer(*fault);
    } else {
      if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
        if (beast::websocket::is_upgrade(req.raw) && req.path == "/api/chat/ws") {
          co_await upgrade(app, stream, req);
          co_return;
        }
      }
      res = app.dispatch(req, auth_user);
    }
    // An overrun is logged once it is out, so a test that sees the entry
    // knows the bytes wait on the connection.
    const bool log_after = fault && fault->overrun;
    const int status = res.result_int();
    auto log = [&] {
      if (!in->is_control)
        app.log.record(req, status, auth_user,
                       fault ? std::optional<int>(fault->id) : std::nullopt);
    };
    if (!log_after) log();
    co_await write_response(stream, res, fault, keep_alive);
    if (log_after) log();
    if (!keep_alive) break;
  }
  beast::error_code ec;
  beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
}

awaitable<void> plain_session(App& app, tcp::socket socket) {
  beast::error_code ec;
  auto remote = socket.remote_endpoint(ec).address();
  beast::tcp_stream stream(std::move(socket));
  co_await serve(app, stream, false, remote);
}

awaitable<void> tls_session(App& app, tcp::socket socket, asio::ssl::context& ctx) {
  beast::error_code ec;
  auto remote = socket.remote_endpoint(ec).address();
  beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), ctx);
  auto [hec] = co_await stream.async_handshake(asio::ssl::stream_base::server, tuple_token);
  if (hec) co_return;
  co_await serve(app, stream, true, remote);
  co_await stream.async_shutdown(tuple_token);
}

awaitable<void> accept_loop(App& app, tcp::acceptor& acceptor, asio::ssl::context* tls) {
  for (;;) {
    auto strand = asio::make_strand(acceptor.get_executor());
    auto [ec, socket] = co_await acceptor.async_accept(strand, tuple_token);
    if (ec) {
      if (!acceptor.is_open()) co_return;
      continue;
    }
    if (tls)
      asio::co_spawn(strand, tls_session(app, std::move(socket), *tls), asio::detached);
    else
      asio::co_spawn(strand, plain_session(app, std::move(socket)), asio::detached);
  }
}

void bind(tcp::acceptor& acceptor, std::uint16_t port) {
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
  acceptor.open(ep.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(ep);
  acceptor.listen(asio::socket_base::max_listen_connections);
}

}  // namespace

HttpServer::HttpServer(App& app, asio::io_context& ioc)
    : app_(app), ioc_(ioc), http_acceptor_(ioc), https_acceptor_(ioc) {}

std::pair<std::uint16_t, std::uint16_t> HttpServer::start(std::uint16_t http_port,
                                                          std::uint16_t https_port,
                                                          const std::string& cert_file,
                                                          const std::string& key_file) {
  tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3);
  tls_->use_certificate_chain_file(cert_file);
  tls_->use_private_key_file(key_file, asio::ssl::context::pem);
  bind(http_acceptor_, http_port);
  bind(https_acceptor_, https_port);
  asio::co_spawn(ioc_, accept_loop(app_, http_acceptor_, nullptr), asio::detached);
  asio::co_spawn(ioc_, accept_loop(app_, https_acceptor_, tls_.get()), asio::detached);
  return {http_acceptor_.local_endpoint().port(), https_acceptor_.local_endpoint().port()};
}

void HttpServer::stop() {
  beast::error_code ec;
  http_acceptor_.close(ec);
  https_acceptor_.close(ec);
}

}  // namespace devserver
