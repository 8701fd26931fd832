#include "commands/media/disk_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>

#include "commands/media/account_media.hpp"
#include "commands/media/file_turns.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/file_io.hpp"
#include "framework/runtime.hpp"
#include "framework/text.hpp"
#include "os/app.hpp"
#include "os/files.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

constexpr char FALLBACK_TYPE[] = "application/octet-stream";

// A stored type is a header value: far shorter than this.
constexpr std::size_t TYPE_FILE_MAX = 4096;

// The note a ".bin" file keeps of the length it was stored with, so that a
// file cut short on disk afterwards shows as such.
constexpr char LENGTH_NOTE[] = "user.velmo.length";
constexpr std::size_t LENGTH_NOTE_MAX = 20;

// Notes the length of the body `fd` holds; false when the file system keeps
// notes and did not take this one.
bool note_length(int fd, std::uint64_t length) {
  const int error = os::write_file_note(fd, LENGTH_NOTE, std::to_string(length));
  return error == 0 || error == ENOTSUP;
}

// Whether a ".bin" of `size` bytes is whole: a length the cache can hold and,
// where its note says, the length it was stored with. A file without a note
// (stored before notes were kept, or where the file system keeps none) is
// taken at its size.
bool is_whole(int fd, std::uint64_t size) {
  if (size == 0 || size > CACHE_FILE_MAX) return false;
  const os::FileNote note = os::read_file_note(fd, LENGTH_NOTE, LENGTH_NOTE_MAX);
  if (note.state != os::FileNote::State::found) return true;
  const std::optional<std::uint64_t> noted = parse_decimal(note.value);
  return noted && *noted == size;
}

// The whole of a regular file of at most `most` bytes, read from `fd`,
// which it closes.
std::optional<std::string> read_small_file(int fd, std::size_t most) {
  const CacheFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > most)
    return std::nullopt;
  // A file that shrank while being read counts as unreadable.
  return file.read(0, static_cast<std::size_t>(st.st_size));
}

// The stored type of an entry, or the fallback.
std::string type_of(std::optional<std::string> type) {
  return type && is_utf8(*type) ? std::move(*type) : FALLBACK_TYPE;
}

// A cache file found open: a hit when it is whole, else a miss, and the
// file goes (on the blocking pool when `on_pool` is false).
std::optional<CachedMedia> whole_or_discarded(std::shared_ptr<CacheFile> file, bool on_pool) {
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (!is_whole(file->fd(), size)) {
    if (on_pool)
      file->discard();
    else
      Runtime::get().spawn_blocking([file] { file->discard(); });
    return std::nullopt;
  }
  CachedMedia hit;
  hit.file = std::move(file);
  hit.total = size;
  return hit;
}

// The open file and content type of a cache entry; nothing of it is read.
// Anything but a regular file is a miss, and no open waits on it.
std::optional<CachedMedia> open_cached(const MediaCachePaths& paths) {
  const int fd = os::open_regular_file(paths.bin);
  if (fd < 0) return std::nullopt;
  auto hit = whole_or_discarded(std::make_shared<CacheFile>(fd, paths.bin), true);
  if (!hit) return std::nullopt;
  const int type_fd = os::open_regular_file(paths.type);
  hit->content_type = type_of(type_fd < 0 ? std::nullopt : read_small_file(type_fd, TYPE_FILE_MAX));
  return hit;
}

// The same on the calling thread, as far as the system can answer without
// waiting for the disk: nullopt when it would have to wait.
std::optional<std::optional<CachedMedia>> open_cached_in_memory(const MediaCachePaths& paths) {
  const int fd = os::open_without_waiting(paths.bin);
  if (fd < 0) return errno == ENOENT ? std::optional(std::optional<CachedMedia>()) : std::nullopt;
  auto hit = whole_or_discarded(std::make_shared<CacheFile>(fd, paths.bin), false);
  if (!hit) return std::optional<CachedMedia>();
  hit->content_type = FALLBACK_TYPE;
  const int type_fd = os::open_without_waiting(paths.type);
  if (type_fd < 0) {
    if (errno == ENOENT) return hit;
    return std::nullopt;
  }
  const CacheFile type_file(type_fd);
  struct stat st {};
  if (::fstat(type_fd, &st) != 0 || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > TYPE_FILE_MAX)
    return hit;
  std::string type(static_cast<std::size_t>(st.st_size), '\0');
  if (!type.empty()) {
    // Anything short of the whole type, the blocking read decides.
    if (type_file.read_in_memory(0, type.data(), type.size()) != static_cast<long>(type.size()))
      return std::nullopt;
  }
  hit->content_type = type_of(std::move(type));
  return hit;
}

// The temporary files this run's stores are writing, by path: the only ones
// the start-up sweep leaves, whatever process id their names carry (a run
// may well have the id of an earlier one, as the first process of a
// container has).
class RunTemporaries {
 public:
  static RunTemporaries& get() {
    // Never destroyed: stores may still run while the process exits.
    static auto* temporaries = new RunTemporaries();
    return *temporaries;
  }
  // Creates `path` afresh as this run's; -1 when it cannot.
  int create(const fs::path& path) {
    std::lock_guard lock(mutex_);
    const int fd = os::create_fresh_file(path);
    if (fd >= 0) paths_.insert(path);
    return fd;
  }
  // Once the file has been renamed or removed.
  void forget(const fs::path& path) {
    std::lock_guard lock(mutex_);
    if (auto it = paths_.find(path); it != paths_.end()) paths_.erase(it);
  }
  // Removes `path` unless this run is writing it; under the lock, so that
  // no store can create it in between.
  void remove_unless_ours(const fs::path& path) {
    std::lock_guard lock(mutex_);
    if (paths_.count(path) == 0) ::unlink(path.c_str());
  }

 private:
  std::mutex mutex_;
  std::multiset<fs::path> paths_;
};

// A temporary file of this run's, forgotten as such when this goes.
class OwnTemporary {
 public:
  explicit OwnTemporary(fs::path path)
      : path_(std::move(path)), fd_(RunTemporaries::get().create(path_)) {}
  ~OwnTemporary() {
    if (fd_ >= 0) RunTemporaries::get().forget(path_);
  }
  OwnTemporary(const OwnTemporary&) = delete;
  OwnTemporary& operator=(const OwnTemporary&) = delete;
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  int fd_;
};

// Writes `bytes` to a fresh temporary file of this run's, noting their
// length when `noted`; false (the file removed) when any of it fails.
bool write_temporary(const OwnTemporary& file, std::string_view bytes, bool noted) {
  if (file.fd() < 0) return false;
  const CacheFile closing(file.fd());
  if (write_all(file.fd(), bytes) && (!noted || note_length(file.fd(), bytes.size()))) return true;
  ::unlink(file.path().c_str());
  return false;
}

// The name a body has while it is written: the key, ".tmp" and the process id.
fs::path temporary_name(const fs::path& bin) {
  fs::path temporary = bin;
  temporary.replace_extension("tmp" + std::to_string(::getpid()));
  return temporary;
}

// The name a type has while it is written: the type file's, ".tmp" and the
// process id.
fs::path type_temporary_name(const fs::path& type) {
  return fs::path(type.string() + ".tmp" + std::to_string(::getpid()));
}

// Puts a written temporary file in as the entry, with its type: only while
// `epoch` is still the account's. A sign-out while the body was written sets
// the folder aside or changes the epoch first. The type is written whole
// before, and goes in by a rename as the body does, so that no reader ever
// sees part of one; a type that cannot be written fails the store. Answers
// whether it went in.
bool settle_entry(MediaAccount& account, std::uint64_t epoch, const MediaCachePaths& paths,
                  const fs::path& temporary, std::string_view content_type) {
  const OwnTemporary type_temporary(type_temporary_name(paths.type));
  std::error_code ec;
  const bool kept =
      write_temporary(type_temporary, content_type, false) && account.keep_if_current(epoch, [&] {
        fs::rename(type_temporary.path(), paths.type, ec);
        if (!ec) fs::rename(temporary, paths.bin, ec);
      });
  if (!kept || ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fs::remove(type_temporary.path(), ignored);
    return false;
  }
  return true;
}

void store_on_disk(MediaAccount& account, std::uint64_t epoch, const MediaCachePaths& paths,
                   std::string_view bytes, std::string_view content_type) {
  std::error_code ec;
  const fs::path folder = paths.bin.parent_path();
  fs::create_directories(folder, ec);
  if (ec) return;
  const OwnTemporary temporary(temporary_name(paths.bin));
  if (!write_temporary(temporary, bytes, true)) return;
  if (!settle_entry(account, epoch, paths, temporary.path(), content_type)) return;
  Runtime::get().spawn_blocking([folder] { media_cache_evict(folder); });
}

// "<64 hex digits>.tmp<digits>" or "<64 hex digits>.type.tmp<digits>": a
// store's temporary file of a body or a type.
bool is_store_temporary(const std::string& name) {
  constexpr std::size_t key_size = 64;
  if (name.size() <= key_size) return false;
  for (std::size_t i = 0; i < key_size; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(name[i])) return false;
  std::string_view rest = std::string_view(name).substr(key_size);
  std::string_view digits;
  for (std::string_view mark : {".tmp", ".type.tmp"})
    if (rest.size() > mark.size() && rest.substr(0, mark.size()) == mark)
      digits = rest.substr(mark.size());
  return !digits.empty() && digits.size() <= 9 &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The name a folder set aside starts with: the media folder's, then this,
// then ASIDE_SUFFIX letters or digits.
constexpr char ASIDE_MARK[] = ".removing-";
constexpr std::size_t ASIDE_SUFFIX = 6;
// Names taken already that a rename tries before it gives up.
constexpr int ASIDE_ATTEMPTS = 16;

// Writes `body` to `fd` one piece in hand at a time; it runs on the blocking
// pool, where a write may wait for the disk, so that a piece costs one
// hand-over between threads (the read's) rather than three.
Task<CacheFill::Outcome> write_body(int fd, std::shared_ptr<BodyStream> body,
                                    std::uint64_t length) {
  std::string piece(PIPE_PIECE, '\0');
  std::uint64_t written = 0;
  for (;;) {
    const BodyRead got = co_await read_body(*body, piece.data(), piece.size());
    if (got.status == BodyStream::Status::end) break;
    if (got.status == BodyStream::Status::failed || written + got.size > length)
      co_return CacheFill::Outcome::body_failed;
    if (!write_all(fd, std::string_view(piece.data(), got.size)))
      co_return CacheFill::Outcome::disk_failed;
    written += got.size;
  }
  if (written != length) co_return CacheFill::Outcome::body_failed;
  co_return note_length(fd, length) ? CacheFill::Outcome::kept : CacheFill::Outcome::disk_failed;
}

}  // namespace

std::string media_cache_key(std::string_view media_path) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(media_path.data(), media_path.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  key.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    key.push_back(hex[digest[i] >> 4]);
    key.push_back(hex[digest[i] & 0xF]);
  }
  return key;
}

std::optional<MediaCachePaths> media_cache_paths(App& app, std::string_view media_path) {
  const auto dir = app.state().get<MediaDir>().get();
  if (!dir) return std::nullopt;
  const std::string key = media_cache_key(media_path);
  return MediaCachePaths{*dir / (key + ".bin"), *dir / (key + ".type")};
}

CacheFile::~CacheFile() {
  ::close(fd_);
}

void CacheFile::discard() const {
  if (bin_.empty()) return;
  struct stat open_file {
  }, named{};
  // Only while the name is still this file's: a newer store's stays.
  if (::fstat(fd_, &open_file) != 0 || ::lstat(bin_.c_str(), &named) != 0 ||
      open_file.st_dev != named.st_dev || open_file.st_ino != named.st_ino)
    return;
  std::error_code ignored;
  fs::remove(bin_, ignored);
  fs::path type = bin_;
  fs::remove(type.replace_extension("type"), ignored);
}

std::optional<std::string> CacheFile::read(std::uint64_t offset, std::size_t count) const {
  std::string bytes(count, '\0');
  if (!read_into(offset, bytes.data(), count)) return std::nullopt;
  return bytes;
}

bool CacheFile::read_into(std::uint64_t offset, char* out, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank while being read counts as unreadable.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

long CacheFile::read_in_memory(std::uint64_t offset, char* out, std::size_t count) const {
  return os::read_without_waiting(fd_, out, count, offset);
}

namespace {

class CacheFileBody : public BodyStream, public std::enable_shared_from_this<CacheFileBody> {
 public:
  CacheFileBody(std::shared_ptr<CacheFile> file, std::uint64_t first, std::uint64_t count,
                std::shared_ptr<void> held)
      : file_(std::move(file)), next_(first), left_(count), held_(std::move(held)) {}

  void read(char* out, std::size_t max, Done done) override {
    std::uint64_t at = 0;
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex_);
      at = next_;
      n = static_cast<std::size_t>(std::min<std::uint64_t>(max, left_));
    }
    if (n == 0) return end(done, BodyStream::Status::end);
    const long got = file_->read_in_memory(at, out, n);
    if (got > 0) {
      taken(static_cast<std::size_t>(got));
      return done(BodyStream::Status::data, static_cast<std::size_t>(got));
    }
    // Ended early: the file shrank.
    if (got == 0) return end(done, BodyStream::Status::failed);
    {
      std::lock_guard lock(mutex_);
      queued_ = true;
    }
    Runtime::get().spawn_blocking([self = shared_from_this(), out, at, n, done = std::move(done)] {
      {
        std::lock_guard lock(self->mutex_);
        // Cancelled while it waited for the pool: `out` is no longer ours.
        if (!self->queued_) return;
        self->queued_ = false;
      }
      if (!self->file_->read_into(at, out, n)) return self->end(done, BodyStream::Status::failed);
      self->taken(n);
      done(BodyStream::Status::data, n);
    });
  }

  // Only a read still waiting for the pool can be dropped: one the pool has
  // begun ends as any other.
  bool cancel_read() override {
    std::lock_guard lock(mutex_);
    const bool waiting = queued_;
    queued_ = false;
    return waiting;
  }

 private:
  void taken(std::size_t n) {
    std::lock_guard lock(mutex_);
    next_ += n;
    left_ -= n;
  }
  // The last read: what the body held goes back before the reader hears it.
  // A file that ended before its length is no whole entry: it goes.
  void end(const Done& done, BodyStream::Status status) {
    if (status == BodyStream::Status::failed)
      Runtime::get().spawn_blocking([file = file_] { file->discard(); });
    std::shared_ptr<void> held;
    {
      std::lock_guard lock(mutex_);
      held = std::move(held_);
    }
    held.reset();
    done(status, 0);
  }

  const std::shared_ptr<CacheFile> file_;
  std::mutex mutex_;
  std::uint64_t next_;
  std::uint64_t left_;
  bool queued_ = false;
  std::shared_ptr<void> held_;
};

}  // namespace

std::shared_ptr<BodyStream> cache_file_body(std::shared_ptr<CacheFile> file, std::uint64_t first,
                                            std::uint64_t count, std::shared_ptr<void> held) {
  return std::make_shared<CacheFileBody>(std::move(file), first, count, std::move(held));
}

Task<std::optional<CachedMedia>> media_cache_lookup(App& app, std::string media_path) {
  auto paths = media_cache_paths(app, media_path);
  if (!paths) co_return std::nullopt;
  // Found without waiting for the disk as a rule: then no hand-over to the
  // blocking pool and back.
  std::optional<CachedMedia> hit;
  if (auto found = open_cached_in_memory(*paths)) {
    hit = std::move(*found);
  } else {
    try {
      hit = co_await on_blocking_pool([&paths] { return open_cached(*paths); });
    } catch (const std::exception&) {
      co_return std::nullopt;
    }
  }
  if (hit) Runtime::get().spawn_blocking([bin = paths->bin] { media_cache_touch(bin); });
  co_return hit;
}

Task<void> media_cache_store(App& app, std::string media_path, std::string_view bytes,
                             std::string content_type, std::uint64_t account_epoch) {
  if (bytes.empty() || bytes.size() > CACHE_FILE_MAX) co_return;
  auto paths = media_cache_paths(app, media_path);
  if (!paths) co_return;
  // Stores of one file share its temporary name: one at a time.
  auto turn = co_await app.state().get<MediaFileTurns>().enter(media_path);
  MediaAccount& account = app.state().get<MediaAccount>();
  try {
    co_await on_blocking_pool([&] {
      store_on_disk(account, account_epoch, *paths, bytes, content_type);
      return true;
    });
  } catch (const std::exception&) {
    // A store never reports anything.
  }
}

Task<CacheFill> media_cache_fill(App& app, std::string media_path, std::shared_ptr<BodyStream> body,
                                 std::string content_type, std::uint64_t length,
                                 std::uint64_t account_epoch) {
  CacheFill result;
  auto paths = media_cache_paths(app, media_path);
  if (!paths || length == 0 || length > CACHE_FILE_MAX) co_return result;
  auto open_temporary = [&paths]() -> std::shared_ptr<OwnTemporary> {
    std::error_code ec;
    fs::create_directories(paths->bin.parent_path(), ec);
    if (ec) return nullptr;
    return std::make_shared<OwnTemporary>(temporary_name(paths->bin));
  };
  std::shared_ptr<OwnTemporary> own;
  try {
    own = co_await on_blocking_pool(open_temporary);
  } catch (const std::exception&) {
  }
  if (!own || own->fd() < 0) co_return result;
  const int fd = own->fd();
  const fs::path temporary = own->path();
  auto file = std::make_shared<CacheFile>(fd, paths->bin);

  CacheFill::Outcome outcome = CacheFill::Outcome::disk_failed;
  try {
    outcome =
        co_await boost::asio::co_spawn(Runtime::get().blocking_executor(),
                                       write_body(fd, body, length), boost::asio::use_awaitable);
  } catch (const std::exception&) {
  }
  // Nobody reads the rest: its producer stops.
  body.reset();

  const fs::path folder = paths->bin.parent_path();
  MediaAccount& account = app.state().get<MediaAccount>();
  auto settle = [&] {
    // Only a whole body, and only the account's that asked for it, is kept.
    if (outcome != CacheFill::Outcome::kept) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return false;
    }
    return settle_entry(account, account_epoch, *paths, temporary, content_type);
  };
  bool stored = false;
  try {
    stored = co_await on_blocking_pool(settle);
  } catch (const std::exception&) {
  }
  if (stored) Runtime::get().spawn_blocking([folder] { media_cache_evict(folder); });
  result.outcome = outcome;
  if (outcome == CacheFill::Outcome::kept) result.file = std::move(file);
  co_return result;
}

std::vector<MediaCacheEntry> media_cache_list(fs::directory_iterator listing) {
  std::vector<MediaCacheEntry> entries;
  std::error_code ec;
  for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "bin") continue;
    std::error_code entry_ec;
    auto size = it->file_size(entry_ec);
    if (entry_ec) continue;
    auto when = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    entries.push_back({when, static_cast<std::uint64_t>(size), path});
  }
  return entries;
}

void media_cache_evict(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator listing(folder, ec);
  if (ec) return;
  std::vector<MediaCacheEntry> entries = media_cache_list(std::move(listing));
  std::uint64_t sum = 0;
  for (const auto& e : entries) sum += e.size;
  if (sum <= CACHE_TOTAL_MAX) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.last_write < b.last_write; });
  for (const auto& e : entries) {
    if (sum <= CACHE_TOTAL_MAX) break;
    fs::remove(e.path, ec);
    fs::path type = e.path;
    fs::remove(type.replace_extension("type"), ec);
    sum -= std::min(sum, e.size);
  }
}

void media_cache_touch(const fs::path& bin) {
  // Set by name: nothing is opened, so nothing but a file's times can be
  // waited on, and nothing is created.
  ::utimensat(AT_FDCWD, bin.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

Task<Reply> media_cache_clear(App& app, Invocation) {
  // Cleared whether the cache is on or off: an emptied folder holds nobody's
  // files, so a cache that was off for them is on again.
  const auto dir = app.state().get<MediaDir>().folder();
  if (!dir) co_return Reply::null();
  const std::uint64_t epoch = media_account_epoch(app);
  bool emptied = false;
  try {
    emptied = co_await on_blocking_pool([&dir] { return empty_media_folder(*dir); });
  } catch (const std::exception&) {
  }
  if (emptied) media_cache_on_if_current(app, epoch);
  co_return Reply::null();
}

SetAside set_media_folder_aside(const fs::path& dir) {
  // The rename itself takes a name nobody has: nothing is created first, so
  // a full disk moves the folder as readily as an empty one.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  for (int attempt = 0; attempt < ASIDE_ATTEMPTS; ++attempt) {
    std::string name = dir.filename().string() + ASIDE_MARK;
    for (std::size_t i = 0; i < ASIDE_SUFFIX; ++i) name.push_back(letters[pick(random)]);
    const fs::path aside = dir.parent_path() / name;
    const int error = os::rename_no_replace(dir, aside);
    if (error == 0) return SetAside{SetAside::Outcome::moved, aside};
    if (error == ENOENT) return SetAside{SetAside::Outcome::absent, {}};
    if (error != EEXIST) break;
  }
  return SetAside{SetAside::Outcome::stuck, dir};
}

void remove_set_aside(const fs::path& aside) {
  std::error_code ec;
  fs::remove_all(aside, ec);
}

bool empty_media_folder(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ec) return true;
  // A folder that cannot go itself may still have been emptied.
  std::error_code look;
  const bool empty = fs::is_empty(dir, look);
  return look ? look == std::errc::no_such_file_or_directory : empty;
}

bool media_folder_can_change(const fs::path& dir) {
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

void remove_media_leftovers(const fs::path& dir) {
  std::error_code ec;
  const std::string aside_prefix = dir.filename().string() + ASIDE_MARK;
  for (fs::directory_iterator it(dir.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind_ec;
    if (name.size() == aside_prefix.size() + ASIDE_SUFFIX && name.rfind(aside_prefix, 0) == 0 &&
        it->is_directory(kind_ec) && !it->is_symlink(kind_ec))
      remove_set_aside(it->path());
  }
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (is_store_temporary(it->path().filename().string()) && !it->is_directory(kind_ec))
      RunTemporaries::get().remove_unless_ours(it->path());
  }
}

}  // namespace velmo
