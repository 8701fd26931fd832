// The file_save command: a service file streamed from the network into its
// part file on the pool for blocking work, then given its name.
#include "commands/transfer/download.hpp"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/transfer/download_target.hpp"
#include "commands/transfer/progress.hpp"
#include "commands/transfer/running_downloads.hpp"
#include "commands/transfer/saved_file.hpp"
#include "commands/transfer/transfer_client.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "framework/body_inbox.hpp"
#include "framework/encoding.hpp"
#include "framework/file_io.hpp"
#include "framework/text.hpp"
#include "os/app.hpp"
#include "service/api_path.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

namespace velmo::transfer {
namespace {

constexpr char NOT_AVAILABLE[] = "That file is not available.";
constexpr char NO_DOWNLOADS[] = "No Downloads folder.";
constexpr char DOWNLOAD_CUT_OFF[] = "The download was cut off. Try again.";
constexpr char DOWNLOAD_OVERRAN[] = "The download was longer than its file. Try again.";

// The most bytes a download may bring: the length its answer declares, or
// the size the message gives its file when that is smaller or the answer
// declares none; without either, the largest file the service takes.
std::uint64_t download_limit(std::optional<std::uint64_t> declared,
                             std::optional<std::uint64_t> known_size) {
  if (known_size && *known_size > 0 && (!declared || *known_size < *declared)) return *known_size;
  return declared ? *declared : MAX_UPLOAD_BYTES;
}

// Removes what a download that did not end in place wrote.
Task<void> drop_part(DownloadTarget& target) {
  co_await on_blocking_pool([&] {
    target.close();
    std::error_code ignored;
    std::filesystem::remove(target.part(), ignored);
    return true;
  });
}

}  // namespace

Task<Reply> file_save(App& app, Invocation inv) {
  std::string id = args::text(inv, "downloadId");
  std::string path = args::text(inv, "path");
  std::string file_name = args::text(inv, "fileName");
  bool open = args::boolean(inv, "open");
  // The size the message's file record gives, when the page knows it.
  std::optional<std::uint64_t> known_size = args::optional_u64(inv, "size");
  if (!is_api_path(path)) co_return Reply::failure(NOT_AN_API_PATH);

  auto transfer = std::make_shared<HttpExchange>("GET", service_config(app).api_base + path);
  if (std::optional<std::string> token = co_await read_token(app)) {
    // A token that cannot be a header value is not sent as one.
    if (!is_visible_ascii(*token)) co_return Reply::failure(UNREACHABLE_MESSAGE);
    transfer->set_bearer(*token);
  }
  auto inbox = std::make_shared<BodyInbox>();
  // Any other status is dropped unread.
  transfer->on_head([](const HttpHead& head) { return head.status >= 200 && head.status <= 299; });
  transfer->on_data([inbox](std::string_view piece) { return inbox->offer(piece); });
  HttpClient(transfer_client(app)).start(transfer, [inbox](HttpExchange::Outcome outcome) {
    inbox->end(outcome);
  });
  HttpControl& control = *transfer->control();

  // The head comes before any piece of the body, and before the end.
  BodyInbox::Batch batch = co_await inbox->next(control);
  const std::optional<HttpHead>& head = transfer->head();
  if (!head) co_return Reply::failure(UNREACHABLE_MESSAGE);
  if (head->status < 200 || head->status > 299) co_return Reply::failure(NOT_AVAILABLE);
  const std::uint64_t total = head->content_length().value_or(0);
  const std::uint64_t limit = download_limit(head->content_length(), known_size);
  std::optional<std::filesystem::path> folder = app.folders().downloads();
  if (!folder) {
    control.cancel();
    co_return Reply::failure(NO_DOWNLOADS);
  }
  Result<DownloadTarget> chosen =
      co_await on_blocking_pool([&] { return download_target(*folder, file_name); });
  if (!chosen.ok()) {
    control.cancel();
    co_return Reply::failure(chosen.error());
  }
  DownloadTarget& target = chosen.value();
  RunningDownload running(transfer->control(), target.part());

  std::uint64_t sent = 0, last = 0;
  for (;;) {
    if (!batch.pieces.empty()) {
      std::uint64_t coming = 0;
      for (const auto& piece : batch.pieces) coming += piece.size();
      if (coming > limit - sent) {
        // More than the file holds: none of it is the file.
        control.cancel();
        co_await drop_part(target);
        co_return Reply::failure(DOWNLOAD_OVERRAN);
      }
      // The error is read where the write failed: errno belongs to that thread.
      int write_error = co_await on_blocking_pool([&] {
        for (const auto& piece : batch.pieces)
          if (!write_all(target.fd(), piece)) return errno;
        return 0;
      });
      if (write_error != 0) {
        // A full disk, say: what was written is no file, and left behind it
        // would hold the space it took.
        control.cancel();
        co_await drop_part(target);
        co_return Reply::failure(os_error(write_error));
      }
      for (const auto& piece : batch.pieces) {
        sent += piece.size();
        if (sent == total || sent - last >= progress_step(total)) {
          emit_progress(app, DOWNLOAD_PROGRESS, id, sent, total);
          last = sent;
        }
      }
    } else if (batch.ended) {
      break;
    }
    batch = co_await inbox->next(control);
  }

  // A body shorter than its declared length, or than the file the message
  // names, is cut off, whatever the connection said about its end: one
  // without a length ends when the connection closes, early or not.
  if (*batch.ended != HttpExchange::Outcome::complete || (total && sent != total) ||
      (known_size && sent < *known_size)) {
    // The body broke off: nothing of it stays.
    co_await drop_part(target);
    co_return Reply::failure(DOWNLOAD_CUT_OFF);
  }
  // Writes go straight to the file; closing is where a late failure shows.
  Failure placed = co_await on_blocking_pool([&]() -> Failure {
    if (Failure closed = target.close()) return closed;
    return target.move_into_place();
  });
  if (placed) {
    co_await drop_part(target);
    co_return Reply::failure(*placed);
  }
  if (open) open_saved_file(app.desktop(), target.path());
  co_return Reply::of(utf8_lossy(target.path().string()));
}

}  // namespace velmo::transfer
