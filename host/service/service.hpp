#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace velmo {

class App;

// The User-Agent of every request the host makes to the service.
inline constexpr char USER_AGENT[] = "BraskVelmo-Desktop/0.4.1";

// How long one whole request of the API client may take, connecting included.
inline constexpr std::chrono::seconds API_TIMEOUT{20};
// The whole life of one browser sign-in's listener and task.
inline constexpr std::chrono::seconds SIGN_IN_TIMEOUT{300};
// How long a connection to the sign-in listener may take to send its request.
inline constexpr std::chrono::seconds CALLBACK_READ_TIMEOUT{5};

// Where the service is and how long its calls may take.
struct ServiceConfig {
  std::string api_base;     // every API path is appended to it
  std::string site_origin;  // the web site of the browser sign-in
  std::chrono::milliseconds api_timeout = API_TIMEOUT;
  std::chrono::milliseconds sign_in_timeout = SIGN_IN_TIMEOUT;
  std::chrono::milliseconds callback_read_timeout = CALLBACK_READ_TIMEOUT;

  // The values this build's release channel was made with.
  static ServiceConfig of_this_build();
};

// The application's service, registered once at start: the build's values
// in the program, a local peer in tests.
class Service {
 public:
  explicit Service(ServiceConfig config) : config_(std::move(config)) {}
  ServiceConfig config() const {
    std::lock_guard lock(mutex_);
    return config_;
  }
  void configure(ServiceConfig config) {
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
  }

 private:
  mutable std::mutex mutex_;
  ServiceConfig config_;
};

// The application's service settings (a copy, safe to keep for one call).
ServiceConfig service_config(App& app);

}  // namespace velmo
