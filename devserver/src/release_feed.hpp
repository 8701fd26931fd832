// The release feed: the signed manifest of the newest release, the change log
// and the package itself.
#pragma once

#include "minisign.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>

namespace devserver {

class ReleaseFeed {
 public:
  // Reads the key, the package and the change log under `data_dir`; answers an error text.
  std::optional<std::string> load(const std::string& data_dir);
  // Offers another version, signed anew: the given package bytes, or the
  // last ones when there are none. `tamper` serves the package with one byte
  // changed after signing.
  void set_release(const std::string& version, const std::string& notes,
                   std::optional<std::string> package = std::nullopt, bool tamper = false);
  nlohmann::json latest(const std::string& origin) const;
  std::string changelog() const;
  std::optional<std::string> package(const std::string& file_name) const;
  std::string public_key_base64() const;
  std::string package_name() const;

  static constexpr const char* kPlatform = "linux-x86_64";
  static constexpr const char* kDir = "/releases/velmo/dev/";

 private:
  void sign_locked();
  mutable std::mutex mutex_;
  SigningKey key_;
  std::string package_, served_, changelog_, version_ = "0.5.0", notes_, pub_date_, signature_;
};

}  // namespace devserver
