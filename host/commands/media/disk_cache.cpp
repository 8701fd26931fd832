#include "commands/media/disk_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <tuple>

#include "commands/media/account_media.hpp"
#include "platform/app.hpp"
#include "platform/runtime.hpp"
#include "platform/text.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

constexpr char FALLBACK_TYPE[] = "application/octet-stream";

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  // A file that shrank while being read counts as unreadable.
  if (in.gcount() != size) return std::nullopt;
  return bytes;
}

// The bytes of a cached file that `span` names, read once with pread into
// the buffer that is answered, and its content type.
std::optional<CachedMedia> read_cached(const MediaCachePaths& paths, const CacheSpan& span) {
  int fd = ::open(paths.bin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  CachedMedia hit;
  hit.total = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t count = hit.total;
  if (span) std::tie(hit.first, count) = span(hit.total);
  hit.bytes.resize(static_cast<std::size_t>(count));
  std::size_t done = 0;
  while (done < hit.bytes.size()) {
    ssize_t n = ::pread(fd, hit.bytes.data() + done, hit.bytes.size() - done,
                        static_cast<off_t>(hit.first + done));
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank while being read counts as unreadable.
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  auto type = read_whole_file(paths.type);
  hit.content_type = type && is_utf8(*type) ? *type : FALLBACK_TYPE;
  return hit;
}

bool write_whole_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// One store per key at a time: stores of one file share its temporary name.
class KeyGate {
 public:
  void enter(const std::string& key) {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [&] { return busy_.count(key) == 0; });
    busy_.insert(key);
  }
  void leave(const std::string& key) {
    {
      std::lock_guard lock(mutex_);
      busy_.erase(key);
    }
    free_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  std::set<std::string> busy_;
};

KeyGate& store_gate() {
  static KeyGate gate;
  return gate;
}

// A store's temporary file: the key, ".tmp" and the process id.
std::string temporary_suffix(pid_t pid) {
  return "tmp" + std::to_string(pid);
}

void store_on_disk(MediaAccount& account, std::uint64_t epoch, const MediaCachePaths& paths,
                   std::string_view bytes, std::string_view content_type) {
  std::error_code ec;
  const fs::path folder = paths.bin.parent_path();
  fs::create_directories(folder, ec);
  if (ec) return;
  fs::path temporary = paths.bin;
  temporary.replace_extension(temporary_suffix(::getpid()));
  if (!write_whole_file(temporary, bytes)) return;
  // The account is checked where the file goes in: a sign-out while the
  // body was written sets the folder aside or changes the epoch first.
  bool kept = account.keep_if_current(epoch, [&] {
    write_whole_file(paths.type, content_type);
    fs::rename(temporary, paths.bin, ec);
  });
  if (!kept || ec) {
    fs::remove(temporary, ec);
    return;
  }
  Runtime::get().spawn_blocking([folder] { media_cache_evict(folder); });
}

// "<64 hex digits>.tmp<digits>": a store's temporary file; sets its pid.
bool is_store_temporary(const std::string& name, pid_t& pid) {
  constexpr std::size_t key_size = 64;
  const std::string mark = ".tmp";
  if (name.size() <= key_size + mark.size() || name.compare(key_size, mark.size(), mark) != 0)
    return false;
  for (std::size_t i = 0; i < key_size; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(name[i])) return false;
  const std::string digits = name.substr(key_size + mark.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  pid = static_cast<pid_t>(std::stol(digits));
  return true;
}

// The name a folder set aside starts with: the media folder's, then this.
constexpr char ASIDE_MARK[] = ".removing-";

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

Task<std::optional<CachedMedia>> media_cache_lookup(App& app, std::string media_path,
                                                    CacheSpan span) {
  auto paths = media_cache_paths(app, media_path);
  if (!paths) co_return std::nullopt;
  std::optional<CachedMedia> hit;
  try {
    hit = co_await on_blocking_pool([&paths, &span] { return read_cached(*paths, span); });
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (hit) Runtime::get().spawn_blocking([bin = paths->bin] { media_cache_touch(bin); });
  co_return hit;
}

Task<void> media_cache_store(App& app, std::string media_path, std::string_view bytes,
                             std::string content_type, std::uint64_t account_epoch) {
  if (bytes.empty() || bytes.size() > CACHE_FILE_MAX) co_return;
  auto paths = media_cache_paths(app, media_path);
  if (!paths) co_return;
  const std::string key = paths->bin.stem().string();
  MediaAccount& account = app.state().get<MediaAccount>();
  try {
    co_await on_blocking_pool([&] {
      store_gate().enter(key);
      try {
        store_on_disk(account, account_epoch, *paths, bytes, content_type);
      } catch (...) {
        store_gate().leave(key);
        throw;
      }
      store_gate().leave(key);
      return true;
    });
  } catch (const std::exception&) {
    // A store never reports anything.
  }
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
  int fd = ::open(bin.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::futimens(fd, nullptr);
  ::close(fd);
}

Task<Reply> media_cache_clear(App& app, Invocation) {
  const auto dir = app.state().get<MediaDir>().get();
  if (!dir) co_return Reply::null();
  try {
    co_await on_blocking_pool([&dir] {
      std::error_code ec;
      fs::remove_all(*dir, ec);
      return true;
    });
  } catch (const std::exception&) {
  }
  co_return Reply::null();
}

std::optional<fs::path> set_media_folder_aside(const fs::path& dir) {
  std::string name =
      (dir.parent_path() / (dir.filename().string() + ASIDE_MARK + "XXXXXX")).string();
  // An empty folder of a name nobody else has; the rename replaces it.
  if (::mkdtemp(name.data()) == nullptr) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    return std::nullopt;
  }
  const fs::path aside = name;
  if (::rename(dir.c_str(), aside.c_str()) == 0) return aside;
  const int error = errno;
  ::rmdir(aside.c_str());
  // No media folder: nothing to forget. Any other failure: the files of the
  // old account must not stay readable, so they go now.
  if (error != ENOENT) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return std::nullopt;
}

void remove_set_aside(const fs::path& aside) {
  std::error_code ec;
  fs::remove_all(aside, ec);
}

void remove_media_leftovers(const fs::path& dir) {
  std::error_code ec;
  const std::string aside_prefix = dir.filename().string() + ASIDE_MARK;
  for (fs::directory_iterator it(dir.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind_ec;
    if (name.size() == aside_prefix.size() + 6 && name.rfind(aside_prefix, 0) == 0 &&
        it->is_directory(kind_ec) && !it->is_symlink(kind_ec))
      remove_set_aside(it->path());
  }
  const pid_t own = ::getpid();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    pid_t pid = 0;
    std::error_code kind_ec;
    if (is_store_temporary(it->path().filename().string(), pid) && pid != own &&
        it->is_regular_file(kind_ec) && !it->is_symlink(kind_ec)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace velmo
