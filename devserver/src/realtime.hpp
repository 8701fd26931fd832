// The realtime stream: one-time tickets, the sockets of every signed-in user,
// and the frames the service pushes to them.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devserver {

class App;

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(App& app, boost::beast::tcp_stream stream, std::string user_id,
            std::string workspace_id);
  void start(boost::beast::http::request<boost::beast::http::string_body> req);
  void send(std::string text);  // safe from any thread; dropped while silenced
  void close();                 // safe from any thread
  const std::string& user_id() const { return user_id_; }
  const std::string& workspace_id() const { return workspace_id_; }
  int id() const { return id_; }
  // A silenced socket stays open but gets no frames and no pings.
  void silence(bool on) { silenced_ = on; }
  bool silenced() const { return silenced_; }
  void count_pong() { ++pongs_; }
  int pongs() const { return pongs_; }

 private:
  void write_next();
  void close_now();
  void read_next();
  void schedule_ping();
  void finish();

  App& app_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer ping_timer_;
  std::deque<std::string> outbox_;
  std::string user_id_, workspace_id_;
  bool open_ = false;
  bool finished_ = false;
  bool registered_ = false;
  const int id_;
  std::atomic<bool> silenced_{false};
  std::atomic<int> pongs_{0};
};

class Hub {
 public:
  // Answers true when this is the user's first socket in the workspace.
  bool add(const std::shared_ptr<WsSession>& s);
  // Answers true when it was the user's last socket in the workspace.
  bool remove(const WsSession* s);
  void send_to_user(const std::string& ws, const std::string& user, const nlohmann::json& frame,
                    const WsSession* except = nullptr);
  void send_to_users(const std::string& ws, const std::vector<std::string>& users,
                     const nlohmann::json& frame, const std::string& except_user = "");
  std::vector<std::string> online(const std::string& ws) const;
  bool is_online(const std::string& ws, const std::string& user) const;
  void close_user(const std::string& ws, const std::string& user);
  void close_all();

  // Test controls over one user's sockets (in every workspace when `ws` is empty); each answers
  // how many sockets it touched.
  int drop_user(const std::string& ws, const std::string& user);
  int silence_user(const std::string& ws, const std::string& user, bool on);
  int push_to_user(const std::string& ws, const std::string& user, const std::string& text);
  // The open sockets, of one user when `user` is not empty.
  nlohmann::json list(const std::string& user) const;

 private:
  // The sessions of a workspace and a user; an empty one matches any.
  std::vector<std::shared_ptr<WsSession>> sessions_of(const std::string& ws,
                                                      const std::string& user) const;
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<WsSession>> sessions_;
  std::vector<const WsSession*> raw_;
};

}  // namespace devserver
