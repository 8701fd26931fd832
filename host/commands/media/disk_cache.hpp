#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/command.hpp"
#include "framework/runtime.hpp"
#include "framework/scheme.hpp"

namespace velmo {

class App;

// The largest body the disk cache keeps (the smallest is 1 byte); also the
// largest file downloaded in the background.
inline constexpr std::uint64_t CACHE_FILE_MAX = 41'943'040;
// The most ".bin" data an eviction leaves in the media folder.
inline constexpr std::uint64_t CACHE_TOTAL_MAX = 1'073'741'824;

// MEDIA_DIR: the media cache folder, set at most once at start-up; unset
// means the disk cache is off. A set folder may be turned off as well, while
// it may hold files of an account that is gone (see account_media.hpp).
class MediaDir {
 public:
  MediaDir() = default;
  explicit MediaDir(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // The folder the cache uses: nullopt while it is unset or off.
  std::optional<std::filesystem::path> get() const {
    std::lock_guard lock(mutex_);
    if (!on_) return std::nullopt;
    return dir_;
  }
  // The folder, on or off.
  std::optional<std::filesystem::path> folder() const {
    std::lock_guard lock(mutex_);
    return dir_;
  }
  // The first folder set stays.
  void set(std::filesystem::path dir, bool on = true) {
    std::lock_guard lock(mutex_);
    if (dir_) return;
    dir_ = std::move(dir);
    on_ = on;
  }
  void turn_on() { switch_to(true); }
  void turn_off() { switch_to(false); }
  bool on() const {
    std::lock_guard lock(mutex_);
    return on_;
  }

 private:
  void switch_to(bool on) {
    std::lock_guard lock(mutex_);
    on_ = on;
  }

  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> dir_;
  bool on_ = true;
};

// Lower-case hexadecimal SHA-256 of the media path's bytes.
std::string media_cache_key(std::string_view media_path);

struct MediaCachePaths {
  std::filesystem::path bin;
  std::filesystem::path type;
};

// The two cache files of a media path; nullopt while the media folder is unset.
std::optional<MediaCachePaths> media_cache_paths(App& app, std::string_view media_path);

// A cache file held open: it can be read as long as this is held, whatever
// happens to its name (a newer store, an eviction, a clear).
class CacheFile {
 public:
  // `bin`: the entry's name, when it is an entry of the cache.
  explicit CacheFile(int fd, std::filesystem::path bin = {}) : fd_(fd), bin_(std::move(bin)) {}
  ~CacheFile();
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  // `count` bytes from `offset`, blocking; nullopt when the file fails or
  // ends before them.
  std::optional<std::string> read(std::uint64_t offset, std::size_t count) const;
  // The same into `out`; false when the file fails or ends before them.
  bool read_into(std::uint64_t offset, char* out, std::size_t count) const;
  // Up to `count` bytes from `offset` into `out` as far as they are in memory
  // already, never waiting for the disk: how many, 0 at the file's end, -1
  // when none could be read so.
  long read_in_memory(std::uint64_t offset, char* out, std::size_t count) const;
  int fd() const { return fd_; }
  // Removes the entry, found not whole, while its name is still this file's;
  // blocking.
  void discard() const;

 private:
  int fd_;
  std::filesystem::path bin_;
};

// A body of `count` bytes of `file` from `first`, read straight into the
// reader's buffer: on the reader's own thread while the system has the bytes
// in memory, else on the blocking pool. It holds no buffer of its own;
// `held` is kept until the reader has had the end, or has gone. A file that
// ends before those bytes fails the body and leaves the cache.
std::shared_ptr<BodyStream> cache_file_body(std::shared_ptr<CacheFile> file, std::uint64_t first,
                                            std::uint64_t count, std::shared_ptr<void> held);

// A disk hit: the file, open, with its length and stored content type.
struct CachedMedia {
  std::shared_ptr<CacheFile> file;
  std::uint64_t total = 0;
  std::string content_type;
};

// The file and its content type from disk; nullopt on a miss. Nothing of
// the body is read here: it is read as it is served. Only a regular file is
// opened, and nothing else of that name is waited on; a file that is not
// the length its store noted (cut short, emptied) is a miss, and goes.
Task<std::optional<CachedMedia>> media_cache_lookup(App& app, std::string media_path);

// Keeps a body of 1 byte to CACHE_FILE_MAX on disk, noting its length with
// the file; returns once done. Never fails: a store that cannot finish
// leaves the cache without the file. The file goes in only while
// `account_epoch`, the account the body was fetched for, is still the
// media's account (see MediaAccount).
Task<void> media_cache_store(App& app, std::string media_path, std::string_view bytes,
                             std::string content_type, std::uint64_t account_epoch);

// How filling the cache from a body in flight ended.
struct CacheFill {
  enum class Outcome {
    kept,         // the whole body is on disk, in `file`
    body_failed,  // the body broke off or was not its declared length
    disk_failed,  // the disk could not take it: nothing kept, the body is gone
  };
  Outcome outcome = Outcome::disk_failed;
  // Kept: the file, open. It is in the cache unless the account changed
  // meanwhile; then it is only this request's.
  std::shared_ptr<CacheFile> file;
};

// Writes a body of `length` bytes (1 to CACHE_FILE_MAX) from `body` into the
// cache as it arrives, a piece at a time, and stores it under the media
// path once whole, if the account is still the one of `account_epoch`. The
// caller holds the file's turn (MediaFileTurns). Letting go of `body` on a
// disk failure stops its producer.
Task<CacheFill> media_cache_fill(App& app, std::string media_path, std::shared_ptr<BodyStream> body,
                                 std::string content_type, std::uint64_t length,
                                 std::uint64_t account_epoch);

struct MediaCacheEntry {
  std::filesystem::file_time_type last_write;
  std::uint64_t size = 0;
  std::filesystem::path path;
};

// The ".bin" files of a folder listing; entries that cannot be read are skipped.
std::vector<MediaCacheEntry> media_cache_list(std::filesystem::directory_iterator listing);

// Deletes the least recently used files until their ".bin" data adds up to
// at most CACHE_TOTAL_MAX bytes.
void media_cache_evict(const std::filesystem::path& folder);

// Marks the file as just used (its last-write time); failures are ignored.
void media_cache_touch(const std::filesystem::path& bin);

// The command: removes the media folder; always answers null.
Task<Reply> media_cache_clear(App& app, Invocation inv);

// What setting the media folder aside did.
struct SetAside {
  enum class Outcome {
    moved,   // it is out of the way, in `folder`, to be removed later
    absent,  // there was no media folder
    stuck,   // it could not be moved: it is still there, as it was
  };
  Outcome outcome = Outcome::absent;
  std::filesystem::path folder;
};
// Moves the media folder aside in one step, beside it under a passing name,
// so that it reads as empty at once; creates nothing and removes nothing.
SetAside set_media_folder_aside(const std::filesystem::path& dir);
// Removes a folder set aside; never fails.
void remove_set_aside(const std::filesystem::path& aside);
// Removes everything in the media folder, and the folder; true when nothing
// of it is left (the folder may stay, empty, where it cannot go).
bool empty_media_folder(const std::filesystem::path& dir);
// Whether entries can be made and removed in the media folder, or it is
// absent; blocking.
bool media_folder_can_change(const std::filesystem::path& dir);
// Removes what earlier runs left behind: media folders set aside but not
// removed, and stores' temporary files. Leaves only the temporary files this
// run is writing.
void remove_media_leftovers(const std::filesystem::path& dir);

}  // namespace velmo
