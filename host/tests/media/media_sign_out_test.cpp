// What a change of account does to the disk cache: the folder is set aside
// at once and removed later, a body of the old account never goes into the
// new cache, and what a killed run left goes at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include "commands/media/account_media.hpp"
#include "commands/media/disk_cache.hpp"
#include "framework/runtime.hpp"
#include "lib.hpp"
#include "support/media_dir_fixture.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

using testing::wait_until;

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  testing::write_file(path, bytes);
}

const std::string kPath = "/workspaces/a/chat/messages/b/file";

// Holds every worker of the blocking pool until released: work handed to
// the pool meanwhile has visibly not run.
class BlockingPoolHold {
 public:
  BlockingPoolHold() {
    const std::size_t workers = Runtime::get().blocking_workers();
    std::shared_future<void> released = release_.get_future().share();
    for (std::size_t i = 0; i < workers; ++i)
      Runtime::get().spawn_blocking([this, released] {
        arrived_.fetch_add(1);
        released.wait();
      });
    while (arrived_.load() < workers) std::this_thread::yield();
  }
  ~BlockingPoolHold() { release(); }
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> release_;
  std::atomic<std::size_t> arrived_{0};
  bool released_ = false;
};

class MediaSignOut : public testing::MediaDirTest {
 protected:
  // The folders set aside beside the media folder.
  std::vector<fs::path> set_aside() {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_.parent_path()))
      if (e.path().filename().string().rfind("media.removing-", 0) == 0) found.push_back(e.path());
    return found;
  }
  static std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
};

TEST_F(MediaSignOut, TheCacheIsSetAsideBeforeTheAnswerAndRemovedAfterIt) {
  constexpr std::size_t kFiles = 2000;
  for (const char* command : {"auth_sign_out", "forget_session"}) {
    SCOPED_TRACE(command);
    fs::create_directories(dir_);
    for (std::size_t i = 0; i < kFiles; ++i)
      write_file(dir_ / (media_cache_key(std::to_string(i)) + ".bin"), "x");
    BlockingPoolHold hold;
    EXPECT_TRUE(velmo::testing::call(app(), command).ok);
    // Answered while no file work could run: the cache is out of the way,
    // and nothing of it has been removed yet.
    EXPECT_FALSE(fs::exists(dir_));
    std::vector<fs::path> aside = set_aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(entries(aside[0]), kFiles);
    hold.release();
    EXPECT_TRUE(wait_until([&] { return set_aside().empty(); }));
  }
}

// In a child process: a disk on which no entry can be created any more.
int sign_out_on_a_full_disk(const fs::path& root, const fs::path& dir,
                            const std::function<std::vector<fs::path>()>& set_aside, App& app) {
  constexpr int kFiles = 20;
  if (!testing::mount_small_file_system(root, kFiles + 8)) {
    std::fprintf(stderr, "no file system of its own could be mounted\n");
    return 2;
  }
  fs::create_directories(dir);
  for (int i = 0; i < kFiles; ++i)
    testing::write_file(dir / (media_cache_key(std::to_string(i)) + ".bin"), "x");
  testing::use_every_entry(root);
  if (::mkdir((dir.parent_path() / "probe").c_str(), 0700) == 0 || errno != ENOSPC) {
    std::fprintf(stderr, "the disk is not full\n");
    return 2;
  }
  BlockingPoolHold hold;
  if (!velmo::testing::call(app, "forget_session").ok) return 3;
  // Answered while no file work could run: moved, with every file.
  const std::vector<fs::path> aside = set_aside();
  if (fs::exists(dir) || aside.size() != 1) {
    std::fprintf(stderr, "the media folder was not set aside\n");
    return 4;
  }
  const auto files = std::distance(fs::directory_iterator(aside[0]), fs::directory_iterator());
  if (files != kFiles) {
    std::fprintf(stderr, "%d files set aside, %d in the folder\n", static_cast<int>(files), kFiles);
    return 5;
  }
  hold.release();
  return wait_until([&] { return set_aside().empty(); }) ? 0 : 6;
}

TEST_F(MediaSignOut, OnAFullDiskTheCacheIsSetAsideAllTheSame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(sign_out_on_a_full_disk(
                  root_, dir_, [this] { return set_aside(); }, app())),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(MediaSignOut, ABodyFetchedBeforeASignOutNeverFillsTheNewCache) {
  const std::uint64_t before = media_account_epoch(app());
  EXPECT_TRUE(velmo::testing::call(app(), "forget_session").ok);
  velmo::testing::run(media_cache_store(app(), kPath, "old account's", "text/plain", before));
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), kPath)->bin));
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), kPath)->type));
  if (fs::exists(dir_)) EXPECT_EQ(entries(dir_), 0u);

  velmo::testing::run(
      media_cache_store(app(), kPath, "new account's", "text/plain", media_account_epoch(app())));
  EXPECT_TRUE(fs::exists(media_cache_paths(app(), kPath)->bin));
}

TEST_F(MediaSignOut, WhatAKilledRunLeftGoesAtTheNextStart) {
  const fs::path app_folder = dir_.parent_path();
  const std::string key = media_cache_key(kPath);
  const fs::path aside = app_folder / "media.removing-AbC123";
  const std::vector<fs::path> others_temporary = {dir_ / (key + ".tmp1"),
                                                  dir_ / (key + ".type.tmp1")};
  write_file(aside / "deep" / (key + ".bin"), "the old account's");
  for (const auto& file : others_temporary) write_file(file, "half a store");
  const std::vector<fs::path> kept = {
      dir_ / (key + ".bin"),
      dir_ / (key + ".type"),
      // Stores of this run.
      dir_ / (key + ".tmp" + std::to_string(::getpid())),
      dir_ / (key + ".type.tmp" + std::to_string(::getpid())),
      dir_ / (key + ".type.tmp"),
      dir_ / "notes.tmp1",
      app_folder / "media.removing-notes",
      app_folder / "settings.json",
  };
  for (const auto& file : kept) write_file(file, "kept");

  app().desktop_.data_folder = root_;
  setup_app(app());
  EXPECT_TRUE(wait_until([&] {
    return !fs::exists(aside) && !fs::exists(others_temporary[0]) &&
           !fs::exists(others_temporary[1]);
  }));
  for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

}  // namespace
}  // namespace velmo
