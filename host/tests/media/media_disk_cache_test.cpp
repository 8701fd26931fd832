// The disk cache: keys, stores, look-ups, eviction and the clear command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "commands/media/account_media.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/scheme.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/runtime.hpp"
#include "support/devserver.hpp"
#include "support/media_dir_fixture.hpp"
#include "tests/fake_app.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

using testing::read_file;
using testing::write_file;

const std::string kPath = "/workspaces/a/chat/messages/b/file";
const std::string kKey = "4f59ce28c4d2ff9ac890f0a43926520ec7e5144e611bf4ef85f0814887c45741";

class MediaDiskCache : public testing::MediaDirTest {};

TEST_F(MediaDiskCache, KeyIsTheSha256OfExactlyThePath) {
  EXPECT_EQ(media_cache_key(kPath), kKey);
  EXPECT_EQ(media_cache_key("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto paths = media_cache_paths(app(), kPath);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->bin, dir_ / (kKey + ".bin"));
  EXPECT_EQ(paths->type, dir_ / (kKey + ".type"));
}

TEST_F(MediaDiskCache, RequestsDifferingOnlyInTheirQueryShareTheKey) {
  SchemeRequest a, b;
  a.path = kPath + "?v=1";
  b.path = kPath;
  EXPECT_EQ(media_cache_key(media_path_of(a)), media_cache_key(media_path_of(b)));
}

TEST_F(MediaDiskCache, StoresBodiesOfOneByteToFortyMebibytes) {
  struct Case {
    std::size_t size;
    bool kept;
  } cases[] = {{0, false}, {1, true}, {41'943'040, true}, {41'943'041, false}};
  for (const auto& c : cases) {
    const std::string path = "/workspaces/w/chat/messages/s" + std::to_string(c.size) + "/file";
    const std::string body(c.size, 'x');
    velmo::testing::run(
        media_cache_store(app(), path, body, "image/png", media_account_epoch(app())));
    auto paths = media_cache_paths(app(), path);
    EXPECT_EQ(fs::exists(paths->bin), c.kept) << c.size;
    if (c.kept) {
      EXPECT_EQ(fs::file_size(paths->bin), c.size);
      EXPECT_EQ(read_file(paths->type), "image/png");
    }
  }
  // Nothing but finished files stays behind.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

// In a child process: a disk with room for one more file, the body's.
int store_on_a_nearly_full_disk(const fs::path& root, const fs::path& dir, App& app) {
  if (!testing::mount_small_file_system(root, 16)) {
    std::fprintf(stderr, "no file system of its own could be mounted\n");
    return 2;
  }
  fs::create_directories(dir);
  testing::use_every_entry(root);
  fs::remove(root / "filler0");
  velmo::testing::run(
      media_cache_store(app, kPath, "hello", "image/png", media_account_epoch(app)));
  // Stored with its type, or not at all.
  if (auto hit = velmo::testing::run(media_cache_lookup(app, kPath));
      hit && hit->content_type != "image/png") {
    std::fprintf(stderr, "stored with the type \"%s\"\n", hit->content_type.c_str());
    return 3;
  }
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) {
      std::fprintf(stderr, "%s stayed\n", entry.path().filename().c_str());
      return 4;
    }
  return 0;
}

TEST_F(MediaDiskCache, ATypeTheDiskCannotTakeFailsTheStore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(store_on_a_nearly_full_disk(root_, dir_, app())),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(MediaDiskCache, LookupGivesTheBytesAndTheStoredTypeUnchanged) {
  velmo::testing::run(media_cache_store(app(), kPath, "hello", " text/plain; charset=utf-8 ",
                                        media_account_epoch(app())));
  auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
  ASSERT_TRUE(hit);
  EXPECT_EQ(testing::cached_bytes(*hit), "hello");
  EXPECT_EQ(hit->content_type, " text/plain; charset=utf-8 ");
}

// The type file is read only up to a few kilobytes: one that grew on disk
// never takes the memory of its size.
TEST_F(MediaDiskCache, AMissingUnreadableOrOversizedTypeReadsAsOctetStream) {
  for (std::optional<std::string> type :
       {std::optional<std::string>(), std::optional<std::string>("image/\xff\xfepng"),
        std::optional<std::string>("image/png" + std::string(2 << 20, ' '))}) {
    velmo::testing::run(
        media_cache_store(app(), kPath, "bytes", "image/png", media_account_epoch(app())));
    auto paths = media_cache_paths(app(), kPath);
    fs::remove(paths->type);
    if (type) write_file(paths->type, *type);
    auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->content_type, "application/octet-stream");
  }
}

// A stored file that is not the length it was stored with (cut short or
// emptied on disk, or grown) is a miss, and goes with its type: it is never
// served as the file. So is an empty file, which no store leaves.
TEST_F(MediaDiskCache, AFileNotTheLengthItWasStoredWithIsAMissAndGoes) {
  const std::string bytes = testing::patterned_bytes(150'012);
  struct Case {
    const char* what;
    bool stored;  // by a store; else laid there by hand, as an earlier version's
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"cut short", true, [](const fs::path& bin) { fs::resize_file(bin, 40); }},
      {"emptied", true, [](const fs::path& bin) { fs::resize_file(bin, 0); }},
      {"grown", true, [](const fs::path& bin) { std::ofstream(bin, std::ios::app) << "more"; }},
      {"empty, laid there by hand", false, [](const fs::path& bin) { write_file(bin, ""); }},
  };
  const MediaCachePaths paths = *media_cache_paths(app(), kPath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored) {
      velmo::testing::run(
          media_cache_store(app(), kPath, bytes, "image/png", media_account_epoch(app())));
    } else {
      fs::create_directories(dir_);
      write_file(paths.type, "image/png");
    }
    c.change(paths.bin);
    EXPECT_FALSE(velmo::testing::run(media_cache_lookup(app(), kPath)));
    EXPECT_TRUE(
        testing::wait_until([&] { return !fs::exists(paths.bin) && !fs::exists(paths.type); }));
  }
  // Whole, and laid there by hand: a file of an earlier version is served.
  write_file(paths.bin, "by hand");
  auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
  ASSERT_TRUE(hit);
  EXPECT_EQ(testing::cached_bytes(*hit), "by hand");
}

// Runs `op` on a thread of its own: true when it ended without anything on
// the other end of `fifos`. Whatever waits on them is let go afterwards, so
// that the test ends either way.
bool ends_without_a_peer(const std::vector<fs::path>& fifos, const std::function<void()>& op) {
  auto done = std::async(std::launch::async, op);
  const bool ended = testing::wait_until(
      [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  std::vector<int> peers;
  if (!ended)
    for (const auto& fifo : fifos) peers.push_back(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
  done.get();
  for (int fd : peers) ::close(fd);
  return ended;
}

// Anything but a regular file in the media folder is a miss, and nothing
// waits on it: a fifo there has no writer, and may have no reader, ever.
TEST_F(MediaDiskCache, AFifoInTheMediaFolderIsAMissAndNothingWaitsOnIt) {
  fs::create_directories(dir_);
  const MediaCachePaths paths = *media_cache_paths(app(), kPath);
  struct Case {
    const char* what;
    fs::path fifo;
    std::function<void()> check;
  } cases[] = {
      {"as the stored file", paths.bin,
       [&] { EXPECT_FALSE(velmo::testing::run(media_cache_lookup(app(), kPath))); }},
      {"as the stored type", paths.type,
       [&] {
         write_file(paths.bin, "bytes");
         auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
         ASSERT_TRUE(hit);
         EXPECT_EQ(hit->content_type, "application/octet-stream");
         fs::remove(paths.bin);
       }},
      {"as a store's temporary file",
       fs::path(paths.bin).replace_extension("tmp" + std::to_string(::getpid())),
       [&] {
         velmo::testing::run(
             media_cache_store(app(), kPath, "hello", "image/png", media_account_epoch(app())));
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(paths.bin)));
         EXPECT_EQ(read_file(paths.bin), "hello");
         fs::remove(paths.bin);
         fs::remove(paths.type);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ends_without_a_peer({c.fifo}, c.check));
    fs::remove(c.fifo);
  }

  // More at once than the blocking pool has workers: every picture still goes.
  constexpr int kFifos = 12;
  std::vector<fs::path> fifos;
  for (int i = 0; i < kFifos; ++i) {
    const std::string path = "/workspaces/w/chat/messages/f" + std::to_string(i) + "/file";
    fifos.push_back(media_cache_paths(app(), path)->bin);
    ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
  }
  velmo::testing::run(
      media_cache_store(app(), kPath, "a picture", "image/png", media_account_epoch(app())));
  const auto lookups_then_a_picture = [&] {
    std::vector<std::future<std::optional<CachedMedia>>> lookups;
    for (int i = 0; i < kFifos; ++i)
      lookups.push_back(boost::asio::co_spawn(
          Runtime::get().executor(),
          media_cache_lookup(app(), "/workspaces/w/chat/messages/f" + std::to_string(i) + "/file"),
          boost::asio::use_future));
    auto picture = velmo::testing::run(media_cache_lookup(app(), kPath));
    ASSERT_TRUE(picture);
    EXPECT_EQ(testing::cached_bytes(*picture), "a picture");
    for (auto& lookup : lookups) EXPECT_FALSE(lookup.get());
  };
  EXPECT_TRUE(ends_without_a_peer(fifos, lookups_then_a_picture));
}

TEST_F(MediaDiskCache, StoringAgainReplacesBothFiles) {
  velmo::testing::run(
      media_cache_store(app(), kPath, "first", "text/plain", media_account_epoch(app())));
  velmo::testing::run(
      media_cache_store(app(), kPath, "second!", "text/csv", media_account_epoch(app())));
  auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
  ASSERT_TRUE(hit);
  EXPECT_EQ(testing::cached_bytes(*hit), "second!");
  EXPECT_EQ(hit->content_type, "text/csv");
}

TEST_F(MediaDiskCache, ConcurrentStoresOfOneFileNeverMix) {
  constexpr int kWriters = 8;
  constexpr std::size_t kSize = 2 * 1024 * 1024;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([this, i] {
      velmo::testing::run(media_cache_store(app(), kPath, std::string(kSize, char('a' + i)), "x/y",
                                            media_account_epoch(app())));
    });
  for (auto& t : writers) t.join();
  const std::string stored = read_file(media_cache_paths(app(), kPath)->bin);
  ASSERT_EQ(stored.size(), kSize);
  EXPECT_EQ(stored, std::string(kSize, stored[0]));
}

// Every worker of the blocking pool kept busy until released.
class BusyPool {
 public:
  BusyPool() {
    for (std::size_t i = 0; i < Runtime::get().blocking_workers(); ++i)
      Runtime::get().spawn_blocking([this, released = released_] {
        ++busy_;
        released.wait();
      });
  }
  ~BusyPool() { release(); }
  bool all_busy() {
    return testing::wait_until([&] { return busy_ == Runtime::get().blocking_workers(); });
  }
  void release() {
    if (!released_once_.exchange(true)) release_.set_value();
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::atomic<std::size_t> busy_{0};
  std::atomic<bool> released_once_{false};
};

// A look-up of a file the system has in memory is answered on the runtime,
// without waiting for a worker of the blocking pool.
TEST_F(MediaDiskCache, ALookUpInMemoryNeedsNoWorkerOfThePool) {
  const std::string bytes = testing::patterned_bytes(100'000);
  velmo::testing::run(
      media_cache_store(app(), kPath, bytes, "video/mp4", media_account_epoch(app())));
  ASSERT_TRUE(velmo::testing::run(media_cache_lookup(app(), kPath)));
  BusyPool pool;
  ASSERT_TRUE(pool.all_busy());
  auto found = boost::asio::co_spawn(Runtime::get().executor(), media_cache_lookup(app(), kPath),
                                     boost::asio::use_future);
  const bool answered = found.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  pool.release();
  EXPECT_TRUE(answered);
  const std::optional<CachedMedia> hit = found.get();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->total, bytes.size());
  EXPECT_EQ(hit->content_type, "video/mp4");
}

// Whether the system holds any of the file's first 64 KiB in memory. Unlike
// a read, asking starts no read-ahead.
bool head_in_memory(const fs::path& file) {
  constexpr std::size_t kHead = 64 * 1024;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  void* map = ::mmap(nullptr, kHead, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return true;
  std::vector<unsigned char> pages(kHead / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
  const bool in = ::mincore(map, kHead, pages.data()) != 0 ||
                  std::any_of(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
  ::munmap(map, kHead);
  return in;
}

// A stored file that the system no longer has in memory, as far as it lets
// go of it: pages still being written back or read ahead stay until that
// is done, so it is asked again for a while.
std::shared_ptr<CacheFile> out_of_memory(const fs::path& bin) {
  const int fd = ::open(bin.c_str(), O_RDONLY | O_CLOEXEC);
  auto file = std::make_shared<CacheFile>(fd, bin);
  ::fsync(fd);
  for (int tries = 0; tries < 200; ++tries) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (!head_in_memory(bin)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return file;
}

// Bytes the system has yet to read from the disk are read on the blocking
// pool, straight into the reader's buffer; a read still waiting for the pool
// can be dropped, and then never touches the buffer.
TEST_F(MediaDiskCache, ABodyNotInMemoryIsReadOnThePoolAndAWaitingReadCanBeDropped) {
  if (!media_dir_on_disk()) GTEST_SKIP() << "every file system here keeps files in memory";
  const std::string bytes = testing::patterned_bytes(3'000'000);
  velmo::testing::run(
      media_cache_store(app(), kPath, bytes, "video/mp4", media_account_epoch(app())));
  const fs::path bin = media_cache_paths(app(), kPath)->bin;
  std::shared_ptr<CacheFile> file = out_of_memory(bin);
  ASSERT_FALSE(head_in_memory(bin)) << "the system kept the file in memory";

  // Every worker of the pool busy: the read waits for one.
  BusyPool pool;
  ASSERT_TRUE(pool.all_busy());
  auto held = std::make_shared<int>(0);
  auto body = cache_file_body(file, 0, bytes.size(), held);
  std::string buffer(8192, 'z');
  std::atomic<bool> called{false};
  body->read(buffer.data(), buffer.size(), [&](BodyStream::Status, std::size_t) { called = true; });
  EXPECT_TRUE(body->cancel_read());
  pool.release();
  // Once the pool has gone on to work queued after it, the dropped read has
  // had its turn.
  EXPECT_TRUE(velmo::testing::run(on_blocking_pool([] { return true; })));
  EXPECT_FALSE(called);
  EXPECT_EQ(buffer, std::string(8192, 'z'));

  // Read to its end now, from the pool as far as the disk must be waited for.
  EXPECT_EQ(held.use_count(), 2);
  std::string got;
  for (;;) {
    BodyRead read = velmo::testing::run(read_body(*body, buffer.data(), buffer.size()));
    ASSERT_NE(read.status, BodyStream::Status::failed);
    if (read.status == BodyStream::Status::end) break;
    got.append(buffer, 0, read.size);
  }
  EXPECT_TRUE(got == bytes);
  // What it held went back once the reader had the end.
  EXPECT_EQ(held.use_count(), 1);
}

// A stored file cut short while its body is read ends the body as failed,
// never as complete, whether its bytes are in memory or read on the pool;
// what the body held goes back all the same, and the file, no longer
// whole, goes.
TEST_F(MediaDiskCache, ABodyWhoseFileShrinksFails) {
  // Where it can be, read from the disk indeed.
  media_dir_on_disk();
  const std::string bytes = testing::patterned_bytes(3'000'000);
  constexpr std::size_t kLeft = 1'000'100;  // a read's worth does not divide it
  for (const bool in_memory : {true, false}) {
    SCOPED_TRACE(in_memory ? "in memory" : "from the disk");
    velmo::testing::run(
        media_cache_store(app(), kPath, bytes, "video/mp4", media_account_epoch(app())));
    const fs::path bin = media_cache_paths(app(), kPath)->bin;
    auto held = std::make_shared<int>(0);
    auto body =
        cache_file_body(in_memory ? std::make_shared<CacheFile>(::open(bin.c_str(), O_RDONLY), bin)
                                  : out_of_memory(bin),
                        0, bytes.size(), held);
    std::string buffer(8192, '\0');
    BodyRead read = velmo::testing::run(read_body(*body, buffer.data(), buffer.size()));
    ASSERT_EQ(read.status, BodyStream::Status::data);
    ASSERT_EQ(::truncate(bin.c_str(), kLeft), 0);
    std::size_t got = read.size;
    for (;;) {
      if (!in_memory) out_of_memory(bin);
      read = velmo::testing::run(read_body(*body, buffer.data(), buffer.size()));
      if (read.status != BodyStream::Status::data) break;
      got += read.size;
      ASSERT_LE(got, kLeft);
    }
    EXPECT_EQ(read.status, BodyStream::Status::failed);
    EXPECT_EQ(held.use_count(), 1);
    const fs::path type = media_cache_paths(app(), kPath)->type;
    EXPECT_TRUE(testing::wait_until([&] { return !fs::exists(bin) && !fs::exists(type); }));
  }
}

TEST_F(MediaDiskCache, AHitMarksTheFileAsJustUsed) {
  velmo::testing::run(
      media_cache_store(app(), kPath, "bytes", "text/plain", media_account_epoch(app())));
  const fs::path bin = media_cache_paths(app(), kPath)->bin;
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(bin, old_time);
  ASSERT_TRUE(velmo::testing::run(media_cache_lookup(app(), kPath)));
  // The touch runs on the blocking pool without being awaited.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fs::last_write_time(bin) == old_time && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(fs::last_write_time(bin), old_time + std::chrono::hours(47));
}

TEST_F(MediaDiskCache, TouchNeverCreatesAFile) {
  fs::create_directories(dir_);
  media_cache_touch(dir_ / "absent.bin");
  EXPECT_FALSE(fs::exists(dir_ / "absent.bin"));
}

TEST_F(MediaDiskCache, WithoutAMediaFolderEverythingMissesAndNothingIsStored) {
  without_media_dir();
  EXPECT_FALSE(media_cache_paths(app(), kPath));
  velmo::testing::run(
      media_cache_store(app(), kPath, "bytes", "text/plain", media_account_epoch(app())));
  EXPECT_FALSE(velmo::testing::run(media_cache_lookup(app(), kPath)));
  EXPECT_FALSE(fs::exists(root_ / "com.torvane.velmo"));
  EXPECT_TRUE(velmo::testing::run(media_cache_clear(app(), Invocation{})).value.is_null());
}

TEST_F(MediaDiskCache, ClearRemovesTheFolderAndAnswersNull) {
  velmo::testing::run(
      media_cache_store(app(), kPath, "bytes", "text/plain", media_account_epoch(app())));
  write_file(dir_ / "other.tmp99", "partial");
  Reply reply = velmo::testing::run(media_cache_clear(app(), Invocation{}));
  EXPECT_TRUE(reply.ok);
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_FALSE(fs::exists(dir_));
  EXPECT_FALSE(velmo::testing::run(media_cache_lookup(app(), kPath)));
  // Clearing an absent folder answers null as well.
  EXPECT_TRUE(velmo::testing::run(media_cache_clear(app(), Invocation{})).value.is_null());
}

TEST_F(MediaDiskCache, ListingCountsOnlyBinFiles) {
  fs::create_directories(dir_);
  for (const char* name : {"k1.bin", "a.b.bin", ".bin", "x.BIN", "k2.type", "k3.tmp42", "bin"})
    write_file(dir_ / name, "12345");
  fs::create_directories(dir_ / "folder.bin");
  std::vector<std::string> names;
  for (const auto& e : media_cache_list(fs::directory_iterator(dir_)))
    names.push_back(e.path.filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.b.bin", "k1.bin"}));
}

// Sparse files: their sizes count in full without using the disk.
struct CacheFile {
  std::string key;
  std::uint64_t size;
  int age_hours;  // larger is older
};

void lay_out(const fs::path& dir, const std::vector<CacheFile>& files) {
  fs::create_directories(dir);
  const auto now = fs::file_time_type::clock::now();
  for (const auto& f : files) {
    write_file(dir / (f.key + ".bin"), "");
    fs::resize_file(dir / (f.key + ".bin"), f.size);
    fs::last_write_time(dir / (f.key + ".bin"), now - std::chrono::hours(f.age_hours));
    write_file(dir / (f.key + ".type"), "x/y");
  }
}

std::vector<std::string> survivors(const fs::path& dir) {
  std::vector<std::string> keys;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".bin") {
      keys.push_back(e.path().stem().string());
      EXPECT_TRUE(fs::exists(dir / (e.path().stem().string() + ".type")));
    }
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST_F(MediaDiskCache, EvictionKeepsAtMostOneGibibyteDroppingTheOldestFirst) {
  constexpr std::uint64_t Q = CACHE_TOTAL_MAX / 4;
  struct Case {
    const char* what;
    std::vector<CacheFile> files;
    std::vector<std::string> left;
  } cases[] = {
      {"exactly the limit",
       {{"a", Q, 4}, {"b", Q, 3}, {"c", Q, 2}, {"d", Q, 1}},
       {"a", "b", "c", "d"}},
      {"one byte over",
       {{"a", Q, 4}, {"b", Q, 3}, {"c", Q, 2}, {"d", Q, 1}, {"e", 1, 0}},
       {"b", "c", "d", "e"}},
      {"oldest too small, next one goes too",
       {{"a", 1, 9}, {"b", 2, 8}, {"c", Q, 3}, {"d", Q, 2}, {"e", Q, 1}, {"f", Q, 0}},
       {"c", "d", "e", "f"}},
      {"a young big file stays, old ones go",
       {{"old1", Q, 9}, {"old2", Q, 8}, {"big", 3 * Q, 0}, {"mid", 2, 5}},
       {"big", "mid"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    lay_out(dir_, c.files);
    write_file(dir_ / "partial.tmp7", std::string(10, 'x'));
    write_file(dir_ / "orphan.type", "x/y");
    media_cache_evict(dir_);
    EXPECT_EQ(survivors(dir_), c.left);
    // Temporary files and lone types are neither counted nor deleted.
    EXPECT_TRUE(fs::exists(dir_ / "partial.tmp7"));
    EXPECT_TRUE(fs::exists(dir_ / "orphan.type"));
  }
}

TEST_F(MediaDiskCache, EvictionOfAMissingFolderDoesNothing) {
  media_cache_evict(dir_ / "absent");
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

}  // namespace
}  // namespace velmo
