#include "app.hpp"

#include <boost/asio/steady_timer.hpp>

#include <iostream>

namespace devserver {

App::App(Config cfg, boost::asio::io_context& io)
    : config(std::move(cfg)),
      ioc(io),
      storage_secret(random_bytes(32)),
      part_size(config.part_size),
      part_threshold(config.part_threshold) {
  add_auth_routes(*this);
  add_account_routes(*this);
  add_channel_routes(*this);
  add_people_routes(*this);
  add_message_routes(*this);
  add_thread_routes(*this);
  add_preference_routes(*this);
  add_activity_routes(*this);
  add_file_routes(*this);
  add_realtime_routes(*this);
  add_release_routes(*this);
  add_control_routes(*this);
}

HttpResponse App::dispatch(Request& req, std::optional<std::string>& auth_user) {
  auth_user = user_of(req);
  if (req.path.rfind("/_control", 0) == 0 && !req.remote.is_loopback())
    return error_response(403, "The control interface answers only on loopback.", "FORBIDDEN");
  bool path_known = false;
  const Handler* handler = router.match(req, path_known);
  if (!handler) {
    if (path_known) return error_response(405, "That method is not allowed here.", "METHOD");
    return error_response(404, "Not found.", "NOT_FOUND");
  }
  try {
    return (*handler)(req);
  } catch (const ApiFailure& f) {
    return error_response(f.status, f.message, f.code);
  } catch (const nlohmann::json::exception&) {
    return error_response(400, "That request was not understood.", "BAD_REQUEST");
  } catch (const std::exception& e) {
    std::cerr << "devserver: " << req.method() << " " << req.path << " failed: " << e.what()
              << std::endl;
    return error_response(500, "Something went wrong on our side.", "INTERNAL");
  }
}

std::optional<std::string> App::user_of(const Request& req) {
  std::string auth = req.header(http::field::authorization);
  if (auth.rfind("Bearer ", 0) != 0) return std::nullopt;
  std::lock_guard lock(store.mutex);
  auto it = store.sessions.find(auth.substr(7));
  if (it == store.sessions.end()) return std::nullopt;
  return it->second;
}

User& App::require_user(const Request& req) {
  std::string auth = req.header(http::field::authorization);
  if (auth.rfind("Bearer ", 0) == 0) {
    auto it = store.sessions.find(auth.substr(7));
    if (it != store.sessions.end())
      if (User* u = store.user(it->second)) return *u;
  }
  fail(401, "Sign in again.", "UNAUTHORIZED");
}

void App::reset(bool seeded) {
  {
    std::lock_guard lock(store.mutex);
    store.clear();
    if (seeded) load_seed(store, config.data_dir);
  }
  faults.clear();
  log.clear();
  hub.close_all();
  part_size = config.part_size;
  part_threshold = config.part_threshold;
}

void App::start_clock() {
  clock_ = std::make_unique<boost::asio::steady_timer>(ioc);
  tick();
}

}  // namespace devserver
