#include "commands/auth/browser_sign_in.hpp"

#include <openssl/sha.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "commands/auth/auth_flow.hpp"
#include "framework/encoding.hpp"
#include "framework/json_read.hpp"
#include "framework/main_window.hpp"
#include "framework/runtime.hpp"
#include "framework/text.hpp"
#include "service/api_client.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

namespace velmo {
namespace {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

void close_connection(tcp::socket& socket, bool shut_down_sending) {
  boost::system::error_code ignored;
  if (shut_down_sending) socket.shutdown(tcp::socket::shutdown_send, ignored);
  socket.close(ignored);
}

struct Outcome {
  std::optional<Json> user;  // set when signed in
  std::string message;       // otherwise
  bool called_off = false;   // the flow was no longer current
  bool timed_out = false;    // the deadline passed; no page is written
};

Outcome message_outcome(std::string message) {
  return {std::nullopt, std::move(message)};
}

Outcome called_off_outcome() {
  return {std::nullopt, "cancelled", true};
}

Outcome timed_out_outcome() {
  return {std::nullopt, SIGN_IN_TIMED_OUT, false, true};
}

struct Flow {
  std::shared_ptr<tcp::acceptor> acceptor;
  std::string state;
  std::string verifier;
  Clock::time_point deadline;
};

// Waits for `op` at most until `until`; nullopt when the time came first
// (the operation is then called off).
template <typename Op>
auto within(Op op, Clock::time_point until)
    -> Task<std::optional<typename decltype(op)::value_type>> {
  asio::steady_timer timer(co_await asio::this_coro::executor, until);
  auto first = co_await (std::move(op) || timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  if (first.index() == 1) co_return std::nullopt;
  co_return std::get<0>(std::move(first));
}

// The one read of a request, waiting at most the callback read limit (and
// never past the flow's deadline); nullopt for a silent connection or a
// failed read.
Task<std::optional<std::string>> read_step(tcp::socket& socket, Clock::time_point until) {
  std::string buffer(CALLBACK_BUFFER_SIZE, '\0');
  auto read = co_await within(
      socket.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable)), until);
  if (!read || std::get<0>(*read)) co_return std::nullopt;
  buffer.resize(std::get<1>(*read));
  co_return buffer;
}

// Failures to reach the browser are ignored: the flow goes on as if written.
Task<void> reply_step(tcp::socket& socket, std::string reply, bool shut_down_sending) {
  co_await asio::async_write(socket, asio::buffer(reply), asio::as_tuple(asio::use_awaitable));
  close_connection(socket, shut_down_sending);
}

Task<void> revoke(App& app, std::string token, Clock::time_point deadline) {
  auto request =
      std::make_shared<HttpExchange>("POST", service_config(app).api_base + "/auth/sign-out");
  request->set_bearer(token);
  request->set_body("{}", "application/json");
  request->stop_at(deadline);
  co_await send_api_call(app, request);
}

// Step 4: trades the code for the token and keeps it when the flow is
// still current.
Task<Outcome> exchange_step(App& app, const Flow& flow, std::string code) {
  if (!matches_pending_sign_in(app, flow.state)) co_return called_off_outcome();
  auto request =
      std::make_shared<HttpExchange>("POST", service_config(app).api_base + "/desktop/token");
  request->set_body(to_json_text(Json{{"code", code}, {"verifier", flow.verifier}}),
                    "application/json");
  request->stop_at(flow.deadline);
  ApiResult result = co_await send_api_call(app, request);
  bool late = Clock::now() >= flow.deadline;
  if (!result.response) {
    if (late) co_return timed_out_outcome();
    co_return message_outcome("Could not reach Torvane to finish signing in.");
  }
  if (!result.response->body_complete && late) co_return timed_out_outcome();
  Json answer = read_json(utf8_lossy(result.response->body)).value_or(nullptr);

  std::uint16_t status = result.response->status;
  if (status < 200 || status > 299) co_return message_outcome(sign_in_error_text(answer));
  const Json& payload = answer.is_object() && answer.contains("data") ? answer["data"] : answer;
  if (!payload.is_object() || !payload.contains("token") || !payload["token"].is_string() ||
      !payload.contains("user"))
    co_return message_outcome("The sign-in did not complete.");
  std::string token = payload["token"].get<std::string>();
  Json user = payload["user"];

  if (!matches_pending_sign_in(app, flow.state)) {
    // Called off while the service was answering: end the new session at once.
    co_await revoke(app, token, flow.deadline);
    co_return called_off_outcome();
  }
  if (auto error = co_await write_credential(app, credential_target(), token))
    co_return message_outcome(*error);
  co_return Outcome{std::move(user), {}};
}

std::string page_for(const Outcome& outcome) {
  if (outcome.user)
    return sign_in_reply_page("You're signed in",
                              "Go back to <b>Brask Velmo</b>. You can close this tab.");
  if (outcome.called_off)
    return sign_in_reply_page("That sign-in was cancelled",
                              "Go back to Brask Velmo and start again.");
  return sign_in_reply_page("Sign-in did not finish", escape_page_text(outcome.message));
}

// The connections of one flow that are still being read. Each is read on
// its own with its own limit, so a silent one holds up no other; all live on
// the flow's strand.
struct Callers {
  explicit Callers(const asio::any_io_executor& executor)
      : found(executor, Clock::time_point::max()) {}

  // The most connections read at once: a newer one takes the place of the
  // oldest, so connections that stay silent cannot crowd out the browser.
  static constexpr std::size_t MOST = 32;

  std::list<std::shared_ptr<tcp::socket>> reading;
  // This flow's own callback, once a connection has brought it.
  std::shared_ptr<tcp::socket> own_socket;
  std::string own_code;
  asio::steady_timer found;  // its wait ends when the callback has come
  bool done = false;         // the flow has stopped serving connections

  void add(std::shared_ptr<tcp::socket> socket) {
    if (reading.size() >= MOST) {
      close_connection(*reading.front(), false);
      reading.pop_front();
    }
    reading.push_back(std::move(socket));
  }
  void drop(const std::shared_ptr<tcp::socket>& socket) { reading.remove(socket); }
  void close_all() {
    done = true;
    for (auto& socket : reading) close_connection(*socket, false);
    reading.clear();
  }
};

// Reads one connection and answers it, unless it brings this flow's own
// callback, which it hands to the flow.
Task<void> serve_caller(std::shared_ptr<Callers> callers, std::shared_ptr<tcp::socket> socket,
                        std::string flow_state, Clock::time_point until) {
  std::optional<std::string> request = co_await read_step(*socket, until);
  callers->drop(socket);
  if (!request || callers->done) {
    // A silent connection or a failed read: dropped without a reply.
    close_connection(*socket, false);
    co_return;
  }
  CallbackAnswer answer = answer_callback_request(*request, flow_state);
  if (!answer.own) {
    co_await reply_step(*socket, answer.reply, false);
    co_return;
  }
  if (callers->own_socket) {
    // The callback came twice: the first one is served.
    close_connection(*socket, false);
    co_return;
  }
  callers->own_socket = std::move(socket);
  callers->own_code = std::move(answer.own->code);
  callers->found.cancel();
}

// Accepts connections, each read on its own, until this flow's own callback
// has come or the deadline passes; then exchanges the code and answers it.
Task<Outcome> serve_callbacks(App& app, Flow& flow) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto callers = std::make_shared<Callers>(executor);
  struct CloseAll {
    std::shared_ptr<Callers> callers;
    ~CloseAll() { callers->close_all(); }
  } close_all{callers};
  const auto read_limit = service_config(app).callback_read_timeout;
  asio::steady_timer deadline(executor, flow.deadline);
  // A flow that was cancelled or replaced listens on: its own callback is
  // answered with the called-off page (by the exchange step, which sees it is
  // no longer current), else the browser would find nothing there.
  while (!callers->own_socket) {
    auto event = co_await (flow.acceptor->async_accept(asio::as_tuple(asio::use_awaitable)) ||
                           callers->found.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                           deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (event.index() == 2) co_return timed_out_outcome();
    if (event.index() == 1) continue;
    // Closed: as one of too many called-off flows, or while it was still the
    // current one. Nothing will come any more.
    if (!flow.acceptor->is_open())
      co_return matches_pending_sign_in(app, flow.state) ? timed_out_outcome()
                                                         : called_off_outcome();
    auto [error, accepted] = std::move(std::get<0>(event));
    // A failed accept is passed over and the wait goes on.
    if (error) continue;
    auto socket = std::make_shared<tcp::socket>(std::move(accepted));
    callers->add(socket);
    asio::co_spawn(executor,
                   serve_caller(callers, socket, flow.state,
                                std::min(Clock::now() + read_limit, flow.deadline)),
                   asio::detached);
  }
  // The callback is this flow's own: no other connection is served.
  std::shared_ptr<tcp::socket> socket = callers->own_socket;
  callers->close_all();
  Outcome outcome = co_await exchange_step(app, flow, callers->own_code);
  if (outcome.timed_out) {
    close_connection(*socket, false);
    co_return outcome;
  }
  co_await reply_step(*socket, page_for(outcome), true);
  co_return outcome;
}

Task<void> sign_in_task(App& app, Flow flow) {
  Outcome outcome;
  try {
    outcome = co_await serve_callbacks(app, flow);
  } catch (const std::exception& e) {
    outcome = message_outcome(e.what());
  }
  boost::system::error_code ignored;
  flow.acceptor->close(ignored);

  auto& flows = app.state().get<AuthFlow>();
  bool current = false;
  {
    std::lock_guard lock(flows.mutex);
    current = flows.end_flow(flow.state);
  }
  if (current) {
    Json result = outcome.user ? Json{{"user", *outcome.user}} : Json{{"error", outcome.message}};
    app.emit("auth:browser", result);
    // Brought to the front, but left minimised if it was.
    if (Window* window = main_window(app)) {
      window->show();
      window->set_focus();
    }
  }
  // Counted out only once everything the flow does is done.
  std::lock_guard lock(flows.mutex);
  --flows.running_tasks;
}

}  // namespace

std::string pkce_challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(digest, sizeof digest);
}

bool is_sign_in_value(std::string_view text) {
  if (text.empty() || text.size() > 200) return false;
  for (unsigned char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_'))
      return false;
  return true;
}

bool is_sign_in_email(std::string_view address) {
  size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view domain = address.substr(at + 1);
  if (domain.find('.') == std::string_view::npos || domain.front() == '.') return false;
  if (address.size() > MAX_EMAIL_BYTES || address.back() == '.') return false;
  if (domain.find('@') != std::string_view::npos) return false;
  for (char32_t c : code_points(address))
    if (is_white_space(c) || is_control(c)) return false;
  return true;
}

std::string new_flow_secret() {
  return uuid_v4_hex() + uuid_v4_hex();
}

std::optional<SignInCallback> parse_callback(std::string_view request_bytes) {
  std::string text = utf8_lossy(request_bytes);
  if (text.empty()) return std::nullopt;
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();

  // The second word of the first line, words split at runs of White_Space.
  std::vector<char32_t> cps = code_points(line);
  std::vector<std::pair<size_t, size_t>> words;  // byte ranges
  size_t offset = 0, start = 0;
  bool in_word = false;
  for (char32_t cp : cps) {
    size_t width = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (is_white_space(cp)) {
      if (in_word) words.emplace_back(start, offset);
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      start = offset;
    }
    offset += width;
  }
  if (in_word) words.emplace_back(start, offset);
  if (words.size() < 2) return std::nullopt;
  std::string_view target =
      std::string_view(line).substr(words[1].first, words[1].second - words[1].first);
  constexpr std::string_view kPrefix = "/callback?";
  if (target.size() < kPrefix.size() || target.substr(0, kPrefix.size()) != kPrefix)
    return std::nullopt;

  std::optional<std::string> code, state;
  std::string_view query = target.substr(kPrefix.size());
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    std::string_view piece =
        query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string_view name = piece.substr(0, eq), value = piece.substr(eq + 1);
      if (name == "code") code = std::string(value);
      if (name == "state") state = std::string(value);
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  if (!code || !state || !is_sign_in_value(*code) || !is_sign_in_value(*state)) return std::nullopt;
  return SignInCallback{std::move(*code), std::move(*state)};
}

CallbackAnswer answer_callback_request(std::string_view request_bytes,
                                       std::string_view flow_state) {
  std::optional<SignInCallback> callback = parse_callback(request_bytes);
  if (!callback) return {REFUSAL_REPLY, std::nullopt};
  if (callback->state != flow_state)
    return {sign_in_reply_page("That sign-in is not this app's",
                               "Go back to Brask Velmo and start again."),
            std::nullopt};
  return {{}, std::move(callback)};
}

std::string escape_page_text(std::string_view text) {
  std::string out = replace_all(std::string(text), "&", "&amp;");
  out = replace_all(std::move(out), "<", "&lt;");
  out = replace_all(std::move(out), ">", "&gt;");
  return replace_all(std::move(out), "\"", "&quot;");
}

std::string sign_in_reply_page(std::string_view title, std::string_view body) {
  std::string page = replace_all(SIGN_IN_PAGE, "TITLE", title);
  page = replace_all(std::move(page), "BODY", body);
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
         page;
}

std::string sign_in_error_text(const Json& answer) {
  if (answer.is_object()) {
    auto it = answer.find("message");
    if (it != answer.end() && it->is_string() && !it->get<std::string>().empty())
      return it->get<std::string>();
  }
  return SIGN_IN_EXPIRED;
}

bool matches_pending_sign_in(App& app, const std::string& state) {
  auto& flow = app.state().get<AuthFlow>();
  std::lock_guard lock(flow.mutex);
  return flow.pending && *flow.pending == state;
}

Task<Reply> auth_browser_start(App& app, Invocation inv) {
  std::string email = trim_white_space(args::text(inv, "email"));
  if (!is_sign_in_email(email)) co_return Reply::failure("Enter your email address.");

  Flow flow;
  try {
    flow.verifier = new_flow_secret();
    flow.state = new_flow_secret();
  } catch (const std::exception& e) {
    co_return Reply::failure(e.what());
  }

  // The flow's own strand: the listener may be closed from another thread.
  auto strand = asio::make_strand(Runtime::get().executor());
  flow.acceptor = std::make_shared<tcp::acceptor>(strand);
  boost::system::error_code ec;
  tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
  flow.acceptor->open(loopback.protocol(), ec);
  if (!ec) flow.acceptor->bind(loopback, ec);
  if (!ec) flow.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) co_return Reply::failure("Could not start the sign-in listener: " + ec.message());
  tcp::endpoint bound = flow.acceptor->local_endpoint(ec);
  if (ec) co_return Reply::failure(ec.message());

  {
    auto& pending = app.state().get<AuthFlow>();
    std::lock_guard lock(pending.mutex);
    pending.end_pending();
    pending.pending = flow.state;
    pending.stop_pending = [strand, acceptor = flow.acceptor] {
      asio::post(strand, [acceptor] {
        boost::system::error_code ignored;
        acceptor->close(ignored);
      });
    };
    ++pending.running_tasks;
  }

  std::string url = service_config(app).site_origin +
                    "/desktop-auth?challenge=" + pkce_challenge(flow.verifier) +
                    "&state=" + flow.state + "&port=" + std::to_string(bound.port()) +
                    "&app=velmo&email=" + url_encode(email);

  flow.deadline = Clock::now() + service_config(app).sign_in_timeout;
  asio::co_spawn(strand, sign_in_task(app, std::move(flow)), asio::detached);
  co_return Reply::of(url);
}

Reply auth_browser_cancel(App& app, const Invocation&) {
  auto& flow = app.state().get<AuthFlow>();
  std::lock_guard lock(flow.mutex);
  flow.end_pending();
  return Reply::null();
}

}  // namespace velmo
