// The three update commands. Each runs as a task; the pending update's lock
// is held only to put an update in or take it out, never over the network.

#include <chrono>

#include "commands/auth/http_status_text.hpp"
#include "commands/auth/service.hpp"
#include "commands/updates/commands.hpp"
#include "commands/updates/feed_client.hpp"
#include "commands/updates/install.hpp"
#include "commands/updates/manifest.hpp"
#include "commands/updates/pending_update.hpp"
#include "commands/updates/release_log.hpp"
#include "commands/updates/settings.hpp"
#include "commands/updates/texts.hpp"
#include "context/app_context.hpp"
#include "dispatch.hpp"

namespace velmo::updates {
namespace {

constexpr std::uint64_t kMaxManifestBytes = 256 * 1024;
constexpr std::uint64_t kMaxLogBytes = 4 * 1024 * 1024;

std::string status_refusal(long status, const std::string& url) {
  return http_status_text(static_cast<std::uint16_t>(status)) + " for url (" + url + ")";
}

}  // namespace

Reply update_check(App& app, const Invocation&) {
  const auto& settings = app.state().get<UpdaterSettings>();
  FeedRequest how;
  how.connect_limit = settings.connect_limit;
  how.total_limit = settings.manifest_limit;
  how.user_agent = USER_AGENT;
  how.max_bytes = kMaxManifestBytes;
  const std::string url = settings.manifest_url();
  FeedReply reply = fetch_feed_file(url, how);
  if (reply.end == FeedReply::End::unreachable) return Reply::failure(texts::kUnreachable);
  if (reply.status != 200) return Reply::failure(status_refusal(reply.status, url));
  if (reply.end != FeedReply::End::whole) return Reply::failure(texts::kManifestUnreadable);
  ManifestRead read = read_manifest(reply.body, settings.platform);
  if (!read.release) return Reply::failure(read.error);

  const SemVer& current = app.context().version;
  std::optional<OfferedRelease> newer;
  if (current < read.release->version) newer = std::move(read.release);
  std::optional<std::string> info;
  if (newer) info = update_info_text(*newer, current);
  auto& pending = app.state().get<PendingUpdate>();
  {
    std::lock_guard lock(pending.mutex);
    pending.update = std::move(newer);
  }
  return info ? Reply::text(*info) : Reply::null();
}

Reply update_install(App& app, const Invocation&) {
  std::optional<OfferedRelease> offer;
  auto& pending = app.state().get<PendingUpdate>();
  {
    std::lock_guard lock(pending.mutex);
    offer.swap(pending.update);
  }
  if (!offer) return Reply::failure(texts::kNothingPending);

  const auto& settings = app.state().get<UpdaterSettings>();
  InstallTrust trust;
  auto key = app.context().plugins.find("updater");
  if (key != app.context().plugins.end() && key->contains("pubkey") && (*key)["pubkey"].is_string())
    trust.public_key = (*key)["pubkey"].get<std::string>();
  trust.program_name = app.context().package.build_package_name;
  auto progress = [&app](std::uint64_t got, std::optional<std::uint64_t> total) {
    app.emit("update:progress", Json{{"got", got}, {"total", total ? Json(*total) : Json()}});
  };
  // Answers only when the new program did not start.
  return Reply::failure(install_release(*offer, settings, trust, progress));
}

Reply update_changelog(App& app, const Invocation&) {
  const auto& settings = app.state().get<UpdaterSettings>();
  const std::string url = changelog_url(settings.release_dir, std::chrono::system_clock::now());
  FeedRequest how;
  how.connect_limit = settings.changelog_limit;
  how.total_limit = settings.changelog_limit;
  how.max_bytes = kMaxLogBytes;  // and no user agent of the program's
  FeedReply reply = fetch_feed_file(url, how);
  if (reply.end == FeedReply::End::unreachable) return Reply::failure(texts::kUnreachable);
  if (reply.status == 404) return Reply::of(Json::array());
  if (reply.status >= 400 && reply.status <= 599)
    return Reply::failure(status_refusal(reply.status, url));
  if (reply.end != FeedReply::End::whole) return Reply::failure(texts::kLogUnreadable);
  auto log = read_release_log(reply.body);
  if (!log) return Reply::failure(texts::kLogUnreadable);
  return Reply::text(*log);
}

}  // namespace velmo::updates
