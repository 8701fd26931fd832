#include "realtime.hpp"

#include "app.hpp"
#include "views.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
std::atomic<int> next_socket_id{1};
}  // namespace

WsSession::WsSession(App& app, beast::tcp_stream stream, std::string user_id,
                     std::string workspace_id)
    : app_(app),
      ws_(std::move(stream)),
      ping_timer_(ws_.get_executor()),
      user_id_(std::move(user_id)),
      workspace_id_(std::move(workspace_id)),
      id_(next_socket_id++) {}

void WsSession::start(http::request<http::string_body> req) {
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->finish();
    self->open_ = true;
    self->registered_ = true;
    on_socket_open(self->app_, self);
    self->read_next();
    self->schedule_ping();
  });
}

void WsSession::send(std::string text) {
  if (silenced_) return;
  asio::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
    if (!self->open_ || self->silenced_) return;
    self->outbox_.push_back(std::move(text));
    if (self->outbox_.size() == 1) self->write_next();
  });
}

void WsSession::write_next() {
  ws_.text(true);
  ws_.async_write(asio::buffer(outbox_.front()),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                    if (ec) return self->finish();
                    if (self->finished_) return;
                    self->outbox_.pop_front();
                    // Frames sent before a close still go out, then the close.
                    if (!self->outbox_.empty()) return self->write_next();
                    if (!self->open_) self->close_now();
                  });
}

void WsSession::read_next() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->finish();
    std::string text = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    auto frame = nlohmann::json::parse(text, nullptr, false);
    if (frame.is_object()) on_client_frame(self->app_, *self, frame);
    self->read_next();
  });
}

void WsSession::schedule_ping() {
  ping_timer_.expires_after(std::chrono::milliseconds(app_.config.ping_ms));
  ping_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->open_) return;
    self->send(R"({"type":"ping"})");  // not while silenced
    self->schedule_ping();
  });
}

void WsSession::close() {
  asio::post(ws_.get_executor(), [self = shared_from_this()] {
    if (!self->open_) return;
    self->open_ = false;
    self->ping_timer_.cancel();
    // A write on its way closes when the outbox is empty: closing now would
    // drop the frames queued behind it (the "access" frame of a removal).
    if (self->outbox_.empty()) self->close_now();
  });
}

void WsSession::close_now() {
  ws_.async_close(websocket::close_code::normal,
                  [self = shared_from_this()](beast::error_code) { self->finish(); });
}

void WsSession::finish() {
  if (finished_) return;
  finished_ = true;
  open_ = false;
  ping_timer_.cancel();
  if (registered_) on_socket_closed(app_, *this);
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
}

bool Hub::add(const std::shared_ptr<WsSession>& s) {
  std::lock_guard lock(mutex_);
  bool first = true;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    auto live = sessions_[i].lock();
    if (live && live->workspace_id() == s->workspace_id() && live->user_id() == s->user_id())
      first = false;
  }
  sessions_.push_back(s);
  raw_.push_back(s.get());
  return first;
}

bool Hub::remove(const WsSession* s) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    if (raw_[i] == s) {
      raw_.erase(raw_.begin() + static_cast<long>(i));
      sessions_.erase(sessions_.begin() + static_cast<long>(i));
      break;
    }
  }
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    auto live = sessions_[i].lock();
    if (live && live->workspace_id() == s->workspace_id() && live->user_id() == s->user_id())
      return false;
  }
  return true;
}

std::vector<std::shared_ptr<WsSession>> Hub::sessions_of(const std::string& ws,
                                                         const std::string& user) const {
  std::vector<std::shared_ptr<WsSession>> out;
  for (const auto& weak : sessions_) {
    auto s = weak.lock();
    if (s && (ws.empty() || s->workspace_id() == ws) && (user.empty() || s->user_id() == user))
      out.push_back(s);
  }
  return out;
}

void Hub::send_to_user(const std::string& ws, const std::string& user, const nlohmann::json& frame,
                       const WsSession* except) {
  std::string text = frame.dump();
  std::lock_guard lock(mutex_);
  for (auto& s : sessions_of(ws, user))
    if (s.get() != except) s->send(text);
}

void Hub::send_to_users(const std::string& ws, const std::vector<std::string>& users,
                        const nlohmann::json& frame, const std::string& except_user) {
  std::string text = frame.dump();
  std::lock_guard lock(mutex_);
  for (auto& s : sessions_of(ws, ""))
    if (s->user_id() != except_user &&
        std::find(users.begin(), users.end(), s->user_id()) != users.end())
      s->send(text);
}

std::vector<std::string> Hub::online(const std::string& ws) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& s : sessions_of(ws, ""))
    if (std::find(out.begin(), out.end(), s->user_id()) == out.end()) out.push_back(s->user_id());
  return out;
}

bool Hub::is_online(const std::string& ws, const std::string& user) const {
  std::lock_guard lock(mutex_);
  return !sessions_of(ws, user).empty();
}

void Hub::close_user(const std::string& ws, const std::string& user) {
  std::lock_guard lock(mutex_);
  for (auto& s : sessions_of(ws, user)) s->close();
}

int Hub::drop_user(const std::string& ws, const std::string& user) {
  std::lock_guard lock(mutex_);
  auto list = sessions_of(ws, user);
  for (auto& s : list) s->close();
  return static_cast<int>(list.size());
}

int Hub::silence_user(const std::string& ws, const std::string& user, bool on) {
  std::lock_guard lock(mutex_);
  auto list = sessions_of(ws, user);
  for (auto& s : list) s->silence(on);
  return static_cast<int>(list.size());
}

int Hub::push_to_user(const std::string& ws, const std::string& user, const std::string& text) {
  std::lock_guard lock(mutex_);
  auto list = sessions_of(ws, user);
  for (auto& s : list) s->send(text);
  return static_cast<int>(list.size());
}

nlohmann::json Hub::list(const std::string& user) const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& s : sessions_of("", user)) {
    out.push_back({{"id", s->id()},
                   {"userId", s->user_id()},
                   {"workspaceId", s->workspace_id()},
                   {"pongs", s->pongs()},
                   {"silenced", s->silenced()}});
  }
  return out;
}

void Hub::close_all() {
  std::lock_guard lock(mutex_);
  for (auto& weak : sessions_)
    if (auto s = weak.lock()) s->close();
}

// ---- frames ---------------------------------------------------------------

std::optional<std::pair<std::string, std::string>> take_ticket(App& app,
                                                               const std::string& ticket) {
  std::lock_guard lock(app.store.mutex);
  auto it = app.store.tickets.find(ticket);
  if (it == app.store.tickets.end()) return std::nullopt;
  Ticket t = it->second;
  app.store.tickets.erase(it);  // single use, also when expired
  if (t.expires < Clock::now()) return std::nullopt;
  return std::make_pair(t.user_id, t.workspace_id);
}

void on_socket_open(App& app, const std::shared_ptr<WsSession>& s) {
  bool first = app.hub.add(s);
  s->send(nlohmann::json{{"type", "ready"}, {"online", app.hub.online(s->workspace_id())}}.dump());
  if (!first) return;
  std::lock_guard lock(app.store.mutex);
  if (Workspace* ws = app.store.workspace(s->workspace_id()))
    app.hub.send_to_users(ws->id, ws->member_ids,
                          {{"type", "chat.presence"}, {"userId", s->user_id()}, {"online", true}},
                          s->user_id());
}

void on_socket_closed(App& app, WsSession& s) {
  if (!app.hub.remove(&s)) return;
  std::lock_guard lock(app.store.mutex);
  if (Workspace* ws = app.store.workspace(s.workspace_id()))
    app.hub.send_to_users(ws->id, ws->member_ids,
                          {{"type", "chat.presence"}, {"userId", s.user_id()}, {"online", false}},
                          s.user_id());
}

void on_client_frame(App& app, WsSession& from, const nlohmann::json& frame) {
  const auto& type_field = frame.contains("type") ? frame["type"] : nlohmann::json();
  std::string type = type_field.is_string() ? type_field.get<std::string>() : "";
  if (type == "pong") return from.count_pong();
  std::lock_guard lock(app.store.mutex);
  Store& store = app.store;
  if (!frame.contains("channelId") || !frame["channelId"].is_string()) return;
  Channel* c = store.channel(frame["channelId"].get<std::string>());
  if (!c || c->workspace_id != from.workspace_id() || !store.can_see(*c, from.user_id())) return;
  if (type == "read") {
    auto mem = c->members.find(from.user_id());
    if (mem == c->members.end()) return;
    mem->second.last_read_at = now_iso();
    app.hub.send_to_user(c->workspace_id, from.user_id(),
                         {{"type", "chat.read"}, {"channelId", c->id}}, &from);
  } else if (type == "typing") {
    const User* u = store.user(from.user_id());
    nlohmann::json thread = frame.contains("threadId") && frame["threadId"].is_string()
                                ? frame["threadId"]
                                : nlohmann::json();
    app.hub.send_to_users(c->workspace_id, c->member_ids,
                          {{"type", "chat.typing"},
                           {"channelId", c->id},
                           {"threadId", thread},
                           {"userId", from.user_id()},
                           {"name", u ? u->name : ""}},
                          from.user_id());
  }
}

void add_realtime_routes(App& app) {
  app.router.add("POST", "/api/workspaces/{ws}/chat/ws-ticket", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    std::string ticket = random_token(24);
    app.store.tickets[ticket] = {ctx.user.id, ctx.ws.id, Clock::now() + std::chrono::seconds(60)};
    return data_response({{"ticket", ticket}});
  });
  // A plain GET without the upgrade lands here.
  app.router.add("GET", "/api/chat/ws", [](Request&) -> HttpResponse {
    fail(426, "This address speaks WebSocket.", "UPGRADE_REQUIRED");
  });
}

}  // namespace devserver
