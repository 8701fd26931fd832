// What a change of account does to the disk cache: the folder is set aside
// at once and removed later, a body of the old account never goes into the
// new cache, and what a killed run left goes at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include <boost/asio/use_future.hpp>

#include "commands/media/account_media.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/scheme.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/runtime.hpp"
#include "lib.hpp"
#include "support/devserver.hpp"
#include "support/loopback_server.hpp"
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

SchemeRequest get(const std::string& path) {
  SchemeRequest request;
  request.method = "GET";
  request.path = path;
  return request;
}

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

// In a child process: Ana's file in the media folder, on a file system of
// its own (the whole of it, or the media folder alone) that then turns
// read-only, so that at her sign-out the folder can be neither moved aside
// nor emptied. Eli, signed in next, is never served her file, from the disk
// or from memory; once the folder can be emptied, the disk cache is his.
int sign_out_where_the_folder_stays(const fs::path& root, const fs::path& dir, bool folder_alone,
                                    testing::MediaTestApp& app) {
  const fs::path mounted = folder_alone ? dir : root;
  fs::create_directories(mounted);
  if (!testing::mount_small_file_system(mounted, 64)) {
    std::fprintf(stderr, "no file system of its own could be mounted\n");
    return 2;
  }
  // The service answers Eli 403 for Ana's private file.
  testing::LoopbackServer service([](const testing::SeenRequest&) {
    return testing::LoopbackServer::response(403, {{"Content-Type", "application/json"}}, "{}");
  });
  app.use_service(service.base() + "/api");
  fs::create_directories(dir);
  velmo::testing::run(
      media_cache_store(app, kPath, "Ana's file", "image/png", media_account_epoch(app)));
  app.state().get<ChunkStore>().insert(kPath, 0, {10, "image/png"}, "Ana's file");
  if (!testing::remount(mounted, true)) {
    std::fprintf(stderr, "the file system could not be made read-only\n");
    return 2;
  }
  if (!velmo::testing::call(app, "forget_session").ok) return 3;
  if (!fs::exists(dir)) {
    std::fprintf(stderr, "the folder went after all\n");
    return 2;
  }
  app.set_token("eli's token");
  if (velmo::testing::run(media_cache_lookup(app, kPath))) {
    std::fprintf(stderr, "the look-up found Ana's file\n");
    return 4;
  }
  SchemeResponse answer = testing::serve(app, get(kPath));
  if (answer.status != 403) {
    std::fprintf(stderr, "Eli was answered %d \"%s\"\n", answer.status, answer.body.c_str());
    return 5;
  }
  if (app.state().get<ChunkStore>().chunk_count() != 0) return 6;
  // Still off after a later look: an emptying that fails leaves it off.
  velmo::testing::run(media_cache_clear(app, Invocation{}));
  if (velmo::testing::run(media_cache_lookup(app, kPath))) return 7;

  // The folder can be emptied again: emptied, the cache is Eli's.
  if (!testing::remount(mounted, false)) return 2;
  velmo::testing::run(media_cache_clear(app, Invocation{}));
  velmo::testing::run(
      media_cache_store(app, kPath, "Eli's file", "image/png", media_account_epoch(app)));
  auto hit = velmo::testing::run(media_cache_lookup(app, kPath));
  if (!hit || testing::cached_bytes(*hit) != "Eli's file") {
    std::fprintf(stderr, "the cache did not come back on\n");
    return 8;
  }
  return 0;
}

TEST_F(MediaSignOut, AFolderThatCannotBeClearedAtASignOutIsNeverServedToTheNextAccount) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool folder_alone : {false, true}) {
    SCOPED_TRACE(folder_alone ? "the media folder alone is read-only"
                              : "the file system is read-only");
    EXPECT_EXIT(std::exit(sign_out_where_the_folder_stays(root_, dir_, folder_alone, app())),
                ::testing::ExitedWithCode(0), "");
  }
}

// In a child process: a run finds a media folder it cannot change (one an
// earlier run could not empty at a sign-out may hold that account's files):
// its disk cache stays off. One it can change is used.
int start_with_a_folder(const fs::path& dir, bool read_only) {
  fs::create_directories(dir);
  if (!testing::mount_small_file_system(dir, 64)) {
    std::fprintf(stderr, "no file system of its own could be mounted\n");
    return 2;
  }
  testing::write_file(dir / (media_cache_key(kPath) + ".bin"), "an earlier run's");
  if (read_only && !testing::remount(dir, true)) return 2;
  // What the start's look at the folder is done by: its sweep of what
  // killed runs left beside it.
  const fs::path left = dir.parent_path() / "media.removing-AbC123";
  fs::create_directories(left);
  // The run's App: kept reachable, as the program's is, for the work it starts.
  static auto* const app = new testing::MediaTestApp();
  open_media_folder(*app, dir);
  if (!wait_until([&] { return !fs::exists(left); })) return 3;
  const bool hit = velmo::testing::run(media_cache_lookup(*app, kPath)).has_value();
  if (hit == read_only) {
    std::fprintf(stderr, "the look-up %s\n", hit ? "found the file" : "missed");
    return 4;
  }
  return 0;
}

TEST_F(MediaSignOut, AtStartAFolderTheProgramCannotChangeIsNeverServed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "writable");
    EXPECT_EXIT(std::exit(start_with_a_folder(dir_, read_only)), ::testing::ExitedWithCode(0), "");
  }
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
  // Stores of killed runs, one of them with this run's process id (as the
  // first process of a container has in every run).
  const std::string own = std::to_string(::getpid());
  const std::vector<fs::path> others_temporary = {
      dir_ / (key + ".tmp1"), dir_ / (key + ".type.tmp1"), dir_ / (key + ".tmp" + own),
      dir_ / (key + ".type.tmp" + own)};
  write_file(aside / "deep" / (key + ".bin"), "the old account's");
  for (const auto& file : others_temporary) write_file(file, "half a store");
  const std::vector<fs::path> kept = {
      dir_ / (key + ".bin"),
      dir_ / (key + ".type"),
      dir_ / (key + ".type.tmp"),
      dir_ / "notes.tmp1",
      app_folder / "media.removing-notes",
      app_folder / "settings.json",
  };
  for (const auto& file : kept) write_file(file, "kept");

  app().desktop_.data_folder = root_;
  setup_app(app());
  EXPECT_TRUE(wait_until([&] {
    return !fs::exists(aside) && std::none_of(others_temporary.begin(), others_temporary.end(),
                                              [](const fs::path& f) { return fs::exists(f); });
  }));
  for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

// A store of this run in progress keeps its temporary file through the
// sweep, and ends stored.
TEST_F(MediaSignOut, TheSweepLeavesWhatThisRunIsStoring) {
  const std::string bytes = testing::patterned_bytes(3 * PIPE_PIECE);
  auto pipe =
      BodyPipe::make(velmo::testing::run(app().state().get<MediaBudget>().reserve(PIPE_RESERVED)));
  auto fill = boost::asio::co_spawn(Runtime::get().executor(),
                                    media_cache_fill(app(), kPath, pipe->reader(), "image/png",
                                                     bytes.size(), media_account_epoch(app())),
                                    boost::asio::use_future);
  const fs::path temporary = fs::path(media_cache_paths(app(), kPath)->bin)
                                 .replace_extension("tmp" + std::to_string(::getpid()));
  ASSERT_EQ(pipe->push(std::string_view(bytes).substr(0, PIPE_PIECE)), BodyPipe::Push::taken);
  ASSERT_TRUE(wait_until([&] { return fs::exists(temporary); }));
  remove_media_leftovers(dir_);
  EXPECT_TRUE(fs::exists(temporary));
  for (std::size_t at = PIPE_PIECE; at < bytes.size(); at += PIPE_PIECE)
    ASSERT_TRUE(wait_until([&] {
      return pipe->push(std::string_view(bytes).substr(at, PIPE_PIECE)) == BodyPipe::Push::taken;
    }));
  pipe->finish();
  EXPECT_EQ(fill.get().outcome, CacheFill::Outcome::kept);
  auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
  ASSERT_TRUE(hit);
  EXPECT_TRUE(testing::cached_bytes(*hit) == bytes);
}

}  // namespace
}  // namespace velmo
