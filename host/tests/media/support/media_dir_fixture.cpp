#include "media_dir_fixture.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/media/disk_cache.hpp"
#include "commands/media/scheme.hpp"
#include "commands/media/serving_memory.hpp"

namespace velmo::testing {

bool take_body(SchemeResponse& response) {
  if (!response.stream) return true;
  std::shared_ptr<BodyStream> stream = std::move(response.stream);
  std::string piece(100'000, '\0');
  for (;;) {
    BodyRead got = velmo::testing::run(read_body(*stream, piece.data(), piece.size()));
    if (got.status == BodyStream::Status::end) return true;
    if (got.status == BodyStream::Status::failed) return false;
    response.body.append(piece, 0, got.size);
  }
}

SchemeResponse serve(App& app, SchemeRequest request) {
  SchemeResponse response = velmo::testing::run(serve_media(app, std::move(request)));
  if (!take_body(response)) response.status = 0;
  return response;
}

std::string cached_bytes(const CachedMedia& hit) {
  return hit.file->read(0, static_cast<std::size_t>(hit.total)).value_or("(unreadable)");
}

bool mount_small_file_system(const std::filesystem::path& folder, int entries) {
  if (::unshare(CLONE_NEWNS) != 0) {
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // Nothing mounted here reaches the rest of the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=4m,nr_inodes=" + std::to_string(entries);
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void use_every_entry(const std::filesystem::path& folder) {
  for (int i = 0;; ++i) {
    const int fd = ::open((folder / ("filler" + std::to_string(i))).c_str(),
                          O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ::close(fd);
  }
}

bool remount(const std::filesystem::path& folder, bool read_only) {
  const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
  return ::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
}

MediaDirTest::MediaDirTest() {
  static std::atomic<int> counter{0};
  root_ = std::filesystem::temp_directory_path() /
          ("velmo-media-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  dir_ = root_ / "com.torvane.velmo" / "media";
  // Never deleted, not even at exit: a background download may still hold
  // it after the test. The list keeps it reachable, so the leak checker
  // does not count it.
  static auto* kept = new std::vector<std::unique_ptr<MediaTestApp>>();
  static std::mutex kept_mutex;
  {
    std::lock_guard lock(kept_mutex);
    app_ = kept->emplace_back(std::make_unique<MediaTestApp>()).get();
  }
  app_->state().get<MediaDir>().set(dir_);
}

void MediaDirTest::without_media_dir() {
  app_->state().manage(std::make_shared<MediaDir>());
}

namespace {

// Whether the file system of `folder` keeps files in memory only.
bool in_memory_only(const std::filesystem::path& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return true;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

}  // namespace

bool MediaDirTest::media_dir_on_disk() {
  for (const std::filesystem::path base :
       {std::filesystem::temp_directory_path(), std::filesystem::path(VELMO_MEDIA_TEST_TREE)}) {
    if (in_memory_only(base)) continue;
    disk_root_ = base / root_.filename();
    std::filesystem::create_directories(disk_root_);
    dir_ = disk_root_ / "com.torvane.velmo" / "media";
    app_->state().manage(std::make_shared<MediaDir>(dir_));
    return true;
  }
  return false;
}

ChunkStore& MediaTestApp::chunks() {
  return state().get<ChunkStore>();
}

MediaInflight& MediaTestApp::inflight() {
  return state().get<MediaInflight>();
}

void MediaTestApp::reset_media_state() {
  state().manage(std::make_shared<ChunkStore>());
  state().manage(std::make_shared<MediaInflight>());
}

void MediaTestApp::set_token(std::optional<std::string> token) {
  if (token)
    store_.write("BraskVelmo/auth_token", *token);
  else
    store_.remove("BraskVelmo/auth_token");
}

void MediaTestApp::before_each_read(std::function<void()> hook) {
  std::lock_guard lock(store_.mutex);
  store_.before_read = std::move(hook);
}

Result<std::optional<std::string>> MediaTestApp::LockedStore::read(const std::string& target) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex);
    hook = before_read;
  }
  if (hook) hook();
  std::lock_guard lock(mutex);
  auto it = items.find(target);
  if (it == items.end()) return Result<std::optional<std::string>>::ok(std::nullopt);
  return Result<std::optional<std::string>>::ok(it->second);
}

Failure MediaTestApp::LockedStore::write(const std::string& target, const std::string& secret) {
  std::lock_guard lock(mutex);
  items[target] = secret;
  return std::nullopt;
}

void MediaTestApp::LockedStore::remove(const std::string& target) {
  std::lock_guard lock(mutex);
  items.erase(target);
}

void MediaDirTest::TearDown() {
  // Background downloads of this test end before the next one starts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app_->inflight().size() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
  if (!disk_root_.empty()) std::filesystem::remove_all(disk_root_, ec);
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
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
