// The whole service: configuration, state, routes and the pieces tests steer.
#pragma once

#include "faults.hpp"
#include "http_types.hpp"
#include "realtime.hpp"
#include "release_feed.hpp"
#include "request_log.hpp"
#include "router.hpp"
#include "store.hpp"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <string>

namespace devserver {

struct Config {
  std::uint16_t port = 4100;
  std::uint16_t https_port = 0;
  bool seed = false;
  std::string auto_sign_in;
  std::string data_dir;  // testdata: seed files, TLS certificate, release key and packages
  int ping_ms = 25000;
  std::uint64_t part_size = 8ull * 1024 * 1024;
  std::uint64_t part_threshold = 16ull * 1024 * 1024;  // larger files upload in parts
};

constexpr std::uint64_t kFileLimit = 524288000;  // 500 MiB

class App {
 public:
  App(Config config, boost::asio::io_context& ioc);

  // Routes one request; `auth_user` is set to the user its bearer token names.
  HttpResponse dispatch(Request& req, std::optional<std::string>& auth_user);

  // Resets the store to the seed (or to empty), drops faults, log and sockets.
  void reset(bool seeded);
  // Starts the one-second timer that sends due scheduled messages and reminders.
  void start_clock();
  // Does the clock's work as if it were `now` (an ISO time): sends the scheduled
  // messages due by then, records their failures, fires due reminders. Answers
  // {sent: [message ids], failed: [scheduled ids], reminded: [reminder ids]}.
  // Call with the store locked.
  nlohmann::json run_clock(const std::string& now);

  // The signed-in user of a request, or a 401 failure. Call with the store locked.
  User& require_user(const Request& req);
  std::optional<std::string> user_of(const Request& req);  // locks the store itself

  Config config;
  boost::asio::io_context& ioc;
  Store store;
  Hub hub;
  FaultTable faults;
  RequestLog log;
  Router router;
  ReleaseFeed release;
  std::string storage_secret;  // signs presigned part URLs
  std::atomic<std::uint16_t> http_port{0}, https_port{0};
  std::atomic<std::uint64_t> part_size, part_threshold;

 private:
  void tick();
  std::unique_ptr<boost::asio::steady_timer> clock_;
};

void load_seed(Store& store, const std::string& data_dir);
// Adds `people` members and `conversations` channels (every member of the
// workspace in each, one message apiece) to a workspace: a large workspace
// for benchmarks. Answers false when the workspace does not exist.
bool generate_workspace(Store& store, const std::string& workspace_id, int conversations,
                        int people);

// Route groups, one per area.
void add_auth_routes(App& app);
void add_account_routes(App& app);
void add_channel_routes(App& app);
void add_people_routes(App& app);
void add_message_routes(App& app);
void add_thread_routes(App& app);
void add_preference_routes(App& app);
void add_activity_routes(App& app);
void add_file_routes(App& app);
void add_realtime_routes(App& app);
void add_release_routes(App& app);
void add_control_routes(App& app);

// Called by a socket for every frame its client sends.
void on_client_frame(App& app, WsSession& from, const nlohmann::json& frame);
// Called once a socket is open and once it has closed.
void on_socket_open(App& app, const std::shared_ptr<WsSession>& s);
void on_socket_closed(App& app, WsSession& s);
// Checks and spends a ticket; answers {user id, workspace id}.
std::optional<std::pair<std::string, std::string>> take_ticket(App& app, const std::string& ticket);

}  // namespace devserver
