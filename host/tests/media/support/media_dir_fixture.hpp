#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/prefetch.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::testing {

// A FakeApp whose secret store may be read by several tasks at once.
class MediaTestApp : public FakeApp {
 public:
  CredentialStore& credentials() override { return store_; }
  void set_token(std::optional<std::string> token);
  // Runs `hook` at the start of every read of the secret store, on the
  // thread that reads it, until it is set again (empty: none).
  void before_each_read(std::function<void()> hook);

  // The media state of the application.
  ChunkStore& chunks();
  MediaInflight& inflight();
  // Forgets every chunk and download in flight.
  void reset_media_state();

 private:
  struct LockedStore : CredentialStore {
    std::mutex mutex;
    std::map<std::string, std::string> items;
    std::function<void()> before_read;
    Result<std::optional<std::string>> read(const std::string& target) override;
    Failure write(const std::string& target, const std::string& secret) override;
    void remove(const std::string& target) override;
  } store_;
};

// A fresh media folder under the system's temporary folder and a fresh App
// for each test.
class MediaDirTest : public ::testing::Test {
 protected:
  MediaDirTest();
  void TearDown() override;

  // The App of this test's media tasks: it outlives every background
  // download, as the program's does.
  MediaTestApp& app() { return *app_; }
  // Points media traffic at a local server.
  void point_media_at(const std::string& api_base) { app_->use_service(api_base); }
  // Turns the disk cache off, as an unset media folder does.
  void without_media_dir();
  // Moves the media folder to a file system that lets a file's pages leave
  // memory once written (not a tmpfs): the system's temporary folder, else
  // the build tree's. False when neither does.
  bool media_dir_on_disk();

  std::filesystem::path root_;
  std::filesystem::path dir_;        // the media folder (not created yet)
  std::filesystem::path disk_root_;  // where media_dir_on_disk put it, if anywhere
  MediaTestApp* app_ = nullptr;
};

// Polls `done` until it holds or `limit` has passed; answers whether it held.
bool wait_until(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(20));

// Reads a streamed answer's body into `body`, as the web view would, and
// lets go of the stream; false when it broke off.
bool take_body(SchemeResponse& response);
// serve_media with its whole body taken; a body that broke off after the
// head gives status 0.
SchemeResponse serve(App& app, SchemeRequest request);
// The bytes of a disk hit, read whole.
std::string cached_bytes(const CachedMedia& hit);

// For a child process of a test only: gives the process a mount namespace
// of its own (in a user namespace when it lacks the right) in which `folder`
// is a small file system of `entries` files and folders, which a test can
// fill; false when the system refuses.
bool mount_small_file_system(const std::filesystem::path& folder, int entries);
// Creates files in `folder` until its file system takes no more.
void use_every_entry(const std::filesystem::path& folder);
// For a child process of a test only, on a file system that
// mount_small_file_system mounted at `folder`: makes it read-only, or
// writable again; false when the system refuses.
bool remount(const std::filesystem::path& folder, bool read_only);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velmo::testing
