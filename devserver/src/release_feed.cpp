#include "release_feed.hpp"

#include "util.hpp"

namespace devserver {

std::optional<std::string> ReleaseFeed::load(const std::string& data_dir) {
  auto key = load_signing_key(data_dir + "/release-signing.json");
  if (!key) return "cannot read the release-signing key in " + data_dir;
  auto package = read_file(data_dir + "/releases/velmo-linux-x86_64.tar.gz");
  auto log = read_file(data_dir + "/releases/changelog.json");
  if (!package || !log) return "cannot read the release files in " + data_dir + "/releases";
  std::lock_guard lock(mutex_);
  key_ = *key;
  package_ = *package;
  changelog_ = *log;
  notes_ = "Threads open beside the conversation. Faster file previews.";
  pub_date_ = "2025-06-02T09:00:00.000Z";
  sign_locked();
  return std::nullopt;
}

void ReleaseFeed::set_release(const std::string& version, const std::string& notes,
                              std::optional<std::string> package, bool tamper) {
  std::lock_guard lock(mutex_);
  version_ = version;
  notes_ = notes;
  pub_date_ = now_iso();
  if (package) package_ = std::move(*package);
  sign_locked();
  if (tamper && !served_.empty()) served_[served_.size() / 2] ^= 0x01;
}

void ReleaseFeed::sign_locked() {
  std::string comment = "timestamp:" +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                           Clock::now().time_since_epoch())
                                           .count()) +
                        "\tfile:" + package_name();
  signature_ = base64(sign_text(key_, package_, comment));
  served_ = package_;
}

std::string ReleaseFeed::package_name() const {
  return "velmo_" + version_ + "_linux-x86_64.tar.gz";
}

nlohmann::json ReleaseFeed::latest(const std::string& origin) const {
  std::lock_guard lock(mutex_);
  return {{"version", version_},
          {"notes", notes_},
          {"pub_date", pub_date_},
          {"platforms",
           {{kPlatform, {{"url", origin + kDir + package_name()}, {"signature", signature_}}}}}};
}

std::string ReleaseFeed::changelog() const {
  std::lock_guard lock(mutex_);
  return changelog_;
}

std::optional<std::string> ReleaseFeed::package(const std::string& file_name) const {
  std::lock_guard lock(mutex_);
  if (file_name != package_name()) return std::nullopt;
  return served_;
}

std::string ReleaseFeed::public_key_base64() const {
  std::lock_guard lock(mutex_);
  return base64(public_key_text(key_));
}

}  // namespace devserver
