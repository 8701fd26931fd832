#include "media_dir_fixture.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include "commands/media_chunks.hpp"
#include "commands/media_client.hpp"
#include "media_dir.hpp"

namespace velmo::testing {

void MediaDirTest::SetUp() {
  static std::atomic<int> counter{0};
  root_ = std::filesystem::temp_directory_path() /
          ("velmo-media-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  dir_ = root_ / "com.torvane.velmo" / "media";
  set_media_dir_for_testing(dir_);
  media_store_testing::reset();
  app().set_token(std::nullopt);
}

MediaTestApp& MediaDirTest::app() {
  static MediaTestApp* app = new MediaTestApp();
  return *app;
}

void MediaTestApp::set_token(std::optional<std::string> token) {
  if (token)
    store_.write("BraskVelmo/auth_token", *token);
  else
    store_.remove("BraskVelmo/auth_token");
}

std::optional<std::string> MediaTestApp::LockedStore::read(const std::string& target) {
  std::lock_guard lock(mutex);
  auto it = items.find(target);
  if (it == items.end()) return std::nullopt;
  return it->second;
}

void MediaTestApp::LockedStore::write(const std::string& target, const std::string& secret) {
  std::lock_guard lock(mutex);
  items[target] = secret;
}

void MediaTestApp::LockedStore::remove(const std::string& target) {
  std::lock_guard lock(mutex);
  items.erase(target);
}

void MediaDirTest::TearDown() {
  // Background downloads of this test end before the next one starts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (media_store_testing::inflight_count() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  set_media_dir_for_testing(std::nullopt);
  set_media_api_base_for_testing(std::nullopt);
  media_store_testing::reset();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velmo::testing
