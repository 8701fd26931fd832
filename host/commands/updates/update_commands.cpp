// The three update commands. Each runs as a task; the pending update's lock
// is held only to put an update in or take it out, never over the network.

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

#include "commands/updates/commands.hpp"
#include "commands/updates/feed_client.hpp"
#include "commands/updates/install.hpp"
#include "commands/updates/manifest.hpp"
#include "commands/updates/pending_update.hpp"
#include "commands/updates/release_log.hpp"
#include "commands/updates/settings.hpp"
#include "commands/updates/texts.hpp"
#include "commands/updates/update_source.hpp"
#include "context/app_context.hpp"
#include "framework/quit.hpp"
#include "service/http_status_text.hpp"
#include "service/service.hpp"

namespace velmo::updates {
namespace {

constexpr std::uint64_t kMaxManifestBytes = 256 * 1024;
constexpr std::uint64_t kMaxLogBytes = 4 * 1024 * 1024;

std::string status_refusal(long status, const std::string& url) {
  return http_status_text(static_cast<std::uint16_t>(status)) + " for url (" + url + ")";
}

// The release key of the application context's updater settings.
std::string release_key(App& app) {
  auto key = app.context().plugins.find("updater");
  if (key != app.context().plugins.end() && key->contains("pubkey") && (*key)["pubkey"].is_string())
    return (*key)["pubkey"].get<std::string>();
  return {};
}

bool set_up(App& app, const UpdaterSettings& settings) {
  return updates_set_up(release_key(app), settings.release_dir, kTestBuild);
}

// Suspends the task for good: the program is quitting to start its new
// file, and the answer would reach no page.
Task<void> never_resumes() {
  co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
      [](auto) {}, boost::asio::use_awaitable);
}

// Holds the one install, and lets go of it unless the program is restarting.
class InstallSlot {
 public:
  explicit InstallSlot(PendingUpdate& pending) : pending_(pending) {}
  ~InstallSlot() {
    if (restarting_) return;
    std::lock_guard lock(pending_.mutex);
    pending_.installing = false;
  }
  void restarting() { restarting_ = true; }

 private:
  PendingUpdate& pending_;
  bool restarting_ = false;
};

}  // namespace

Task<Reply> update_check(App& app, Invocation) {
  const UpdaterSettings settings = app.state().get<UpdaterSettings>();
  if (!set_up(app, settings)) co_return Reply::failure(texts::kNotSetUp);
  FeedRequest how;
  how.connect_limit = settings.connect_limit;
  how.total_limit = settings.manifest_limit;
  how.user_agent = USER_AGENT;
  how.max_bytes = kMaxManifestBytes;
  const std::string url = settings.manifest_url();
  FeedReply reply = co_await fetch_feed_file(url, how);
  if (reply.end == FeedReply::End::unreachable) co_return Reply::failure(texts::kUnreachable);
  if (reply.status != 200) co_return Reply::failure(status_refusal(reply.status, url));
  if (reply.end != FeedReply::End::whole) co_return Reply::failure(texts::kManifestUnreadable);
  ManifestRead read = read_manifest(reply.body, settings.platform);
  if (!read.release) co_return Reply::failure(read.error);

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
  co_return info ? Reply::text(*info) : Reply::null();
}

Task<Reply> update_install(App& app, Invocation) {
  const UpdaterSettings settings = app.state().get<UpdaterSettings>();
  if (!set_up(app, settings)) co_return Reply::failure(texts::kNotSetUp);
  std::optional<OfferedRelease> offer;
  auto& pending = app.state().get<PendingUpdate>();
  {
    std::lock_guard lock(pending.mutex);
    if (!pending.update) co_return Reply::failure(texts::kNothingPending);
    // Two installs would race to put their program in place: the second
    // leaves the update it found for later.
    if (pending.installing) co_return Reply::failure(texts::kAlreadyInstalling);
    offer.swap(pending.update);
    pending.installing = true;
  }
  InstallSlot slot(pending);

  InstallTrust trust;
  trust.public_key = release_key(app);
  trust.program_name = app.context().package.build_package_name;
  InstallProgress progress = [&app](std::uint64_t got, std::optional<std::uint64_t> total) {
    app.emit("update:progress", Json{{"got", got}, {"total", total ? Json(*total) : Json()}});
  };
  const InstallPlace place{app.program_image(), &app.staged_files()};
  std::optional<std::string> refusal =
      co_await install_release(std::move(*offer), settings, place, std::move(trust), progress);
  if (refusal) co_return Reply::failure(*refusal);
  // The new program is in place: it starts once the program has quit.
  slot.restarting();
  restart_velmo(app);
  co_await never_resumes();
  co_return Reply::null();
}

Task<Reply> update_changelog(App& app, Invocation) {
  const UpdaterSettings settings = app.state().get<UpdaterSettings>();
  if (!set_up(app, settings)) co_return Reply::failure(texts::kNotSetUp);
  const std::string url = changelog_url(settings.release_dir, std::chrono::system_clock::now());
  FeedRequest how;
  how.connect_limit = settings.changelog_limit;
  how.total_limit = settings.changelog_limit;
  how.max_bytes = kMaxLogBytes;  // and no user agent of the program's
  FeedReply reply = co_await fetch_feed_file(url, how);
  if (reply.end == FeedReply::End::unreachable) co_return Reply::failure(texts::kUnreachable);
  if (reply.status == 404) co_return Reply::of(Json::array());
  if (reply.status >= 400 && reply.status <= 599)
    co_return Reply::failure(status_refusal(reply.status, url));
  if (reply.end != FeedReply::End::whole) co_return Reply::failure(texts::kLogUnreadable);
  auto log = read_release_log(reply.body);
  if (!log) co_return Reply::failure(texts::kLogUnreadable);
  co_return Reply::text(*log);
}

}  // namespace velmo::updates
