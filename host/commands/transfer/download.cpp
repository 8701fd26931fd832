#include "commands/transfer/download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/auth/api.hpp"
#include "commands/auth/credential_store.hpp"
#include "commands/auth/service.hpp"
#include "commands/transfer/progress.hpp"
#include "commands/transfer/saved_file.hpp"
#include "commands/transfer/transfer_client.hpp"
#include "platform/app.hpp"
#include "platform/text.hpp"

namespace velmo::transfer {
namespace {

constexpr char NOT_AN_API_PATH[] = "Not a Torvane API path.";
constexpr char UNREACHABLE[] = "Could not reach Torvane. Check your connection.";
constexpr char NOT_AVAILABLE[] = "That file is not available.";
constexpr char NO_DOWNLOADS[] = "No Downloads folder.";
constexpr char DOWNLOAD_CUT_OFF[] = "The download was cut off. Try again.";
constexpr char PART_SUFFIX[] = "braskvelmo-part";
// Saved files never carry an execute bit (the umask may take more away).
constexpr mode_t FILE_MODE = 0666;

bool is_forbidden(char32_t c) {
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string os_error(int error) {
  return std::strerror(error) + std::string(" (os error ") + std::to_string(error) + ")";
}

// Claims `candidate` by creating it; the name is free when that succeeds.
enum class Claim { claimed, taken, unknown };
Claim claim(const std::filesystem::path& candidate) {
  int fd =
      ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, FILE_MODE);
  if (fd >= 0) {
    ::close(fd);
    return Claim::claimed;
  }
  if (errno == EEXIST) return Claim::taken;
  // Anything else: whether an entry is there cannot be told.
  struct stat st {};
  return ::lstat(candidate.c_str(), &st) == 0 ? Claim::taken : Claim::unknown;
}

// The part file, opened empty for writing without following links.
int create_part_file(const std::filesystem::path& part) {
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, FILE_MODE);
  if (fd < 0) return -1;
  struct stat st {};
  // A left-over part file keeps its mode when truncated: take execute away.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 0111)) ::fchmod(fd, st.st_mode & 0666);
  return fd;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The state of one file_save between the response head and the last byte.
struct SaveJob {
  App& app;
  std::string id;
  std::string file_name;
  std::optional<std::string> failure;  // set by a handler that stopped the request
  bool cut_off_possible = false;       // the part file is being written
  DownloadTarget target;
  std::filesystem::path part;
  int fd = -1;
  std::uint64_t total = 0, sent = 0, last = 0;

  void drop_reservation() {
    if (target.reserved) {
      std::error_code ignored;
      std::filesystem::remove(target.path, ignored);
      target.reserved = false;
    }
  }

  bool begin(const HttpHead& head) {
    if (head.status < 200 || head.status > 299) {
      failure = NOT_AVAILABLE;
      return false;
    }
    total = head.content_length().value_or(0);
    std::optional<std::filesystem::path> folder = app.folders().downloads();
    if (!folder) {
      failure = NO_DOWNLOADS;
      return false;
    }
    target = download_target(*folder, file_name);
    part = part_file_path(target.path);
    fd = create_part_file(part);
    if (fd < 0) {
      failure = os_error(errno);
      drop_reservation();
      return false;
    }
    cut_off_possible = true;
    return true;
  }

  bool piece(std::string_view data) {
    if (fd < 0) return false;
    if (!write_all(fd, data)) {
      failure = os_error(errno);
      return false;
    }
    sent += data.size();
    if (sent == total || sent - last >= progress_step(total)) {
      emit_progress(app, DOWNLOAD_PROGRESS, id, sent, total);
      last = sent;
    }
    return true;
  }
};

}  // namespace

std::string safe_file_name(const std::string& given) {
  std::string replaced;
  for (char32_t c : code_points(utf8_lossy(given))) {
    if (is_control(c) || is_forbidden(c))
      replaced += '_';
    else
      append_utf8(replaced, c);
  }
  std::size_t dots = replaced.find_first_not_of('.');
  replaced.erase(0, dots == std::string::npos ? replaced.size() : dots);
  std::string name = trim_white_space(replaced);
  return name.empty() ? "file" : name;
}

DownloadTarget download_target(const std::filesystem::path& folder, const std::string& file_name) {
  std::string name = safe_file_name(file_name);
  std::string stem = name, tail;
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    tail = name.substr(dot);
  }
  std::filesystem::path candidate = folder / name;
  for (std::uint64_t n = 1;; ++n) {
    Claim result = claim(candidate);
    if (result != Claim::taken) return {candidate, result == Claim::claimed};
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + tail);
  }
}

std::filesystem::path part_file_path(const std::filesystem::path& target) {
  return target.parent_path() / (target.filename().string() + "." + PART_SUFFIX);
}

Reply file_save(App& app, const Invocation& inv) {
  std::string id = args::text(inv, "downloadId");
  std::string path = args::text(inv, "path");
  std::string file_name = args::text(inv, "fileName");
  bool open = args::boolean(inv, "open");
  if (!is_api_path(path)) return Reply::failure(NOT_AN_API_PATH);

  SaveJob job{app, id, file_name, {}, false, {}, {}};
  HttpExchange transfer("GET", service_config(app).api_base + path);
  if (std::optional<std::string> token = read_token(app)) {
    // A token that cannot be a header value is not sent as one.
    if (!is_visible_ascii(*token)) return Reply::failure(UNREACHABLE);
    transfer.set_bearer(*token);
  }
  transfer.on_head([&job](const HttpHead& head) { return job.begin(head); });
  transfer.on_data([&job](std::string_view data) { return job.piece(data); });
  HttpExchange::Outcome outcome = HttpClient(transfer_client(app)).perform(transfer);

  if (!transfer.head()) return Reply::failure(UNREACHABLE);
  if (job.failure) {
    if (job.fd >= 0) ::close(job.fd);
    job.drop_reservation();
    return Reply::failure(*job.failure);
  }
  if (outcome != HttpExchange::Outcome::complete) {
    // The body broke off: nothing of it stays.
    if (job.fd >= 0) ::close(job.fd);
    std::error_code ignored;
    if (job.cut_off_possible) std::filesystem::remove(job.part, ignored);
    job.drop_reservation();
    return Reply::failure(DOWNLOAD_CUT_OFF);
  }
  if (job.fd < 0) return Reply::failure(NO_DOWNLOADS);  // no head handler ran
  // Writes go straight to the file; closing is where a late failure shows.
  if (::close(job.fd) != 0) {
    std::string error = os_error(errno);
    job.drop_reservation();
    return Reply::failure(error);
  }
  if (::rename(job.part.c_str(), job.target.path.c_str()) != 0) {
    std::string error = os_error(errno);
    job.drop_reservation();
    return Reply::failure(error);
  }
  if (open) open_saved_file(app.desktop(), job.target.path);
  return Reply::of(utf8_lossy(job.target.path.string()));
}

}  // namespace velmo::transfer
