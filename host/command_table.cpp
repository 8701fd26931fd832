// The dispatcher's command table: every command of the program, by family.
// A new family adds its rows here.
#include "commands/auth/api.hpp"
#include "commands/auth/browser_sign_in.hpp"
#include "commands/auth/session.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/notify/notification_commands.hpp"
#include "commands/shell/commands.hpp"
#include "commands/shell/links.hpp"
#include "commands/transfer/download.hpp"
#include "commands/transfer/reveal.hpp"
#include "commands/transfer/upload_part.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "commands/updates/commands.hpp"
#include "framework/dispatch.hpp"

namespace velmo {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    // Desktop shell: the inline commands and the message links.
    t.add("set_unread", set_unread);
    t.add("focus_window", focus_window);
    t.add("forget_session", forget_session);
    t.add("app_environment", app_environment);
    t.add("open_notification_settings", open_notification_settings);
    t.add("deep_link_take", [](App&, const Invocation&) { return Reply::of(deep_link_take()); });
    // Sign-in and API bridge.
    t.add_task("auth_session", auth_session);
    t.add_task("auth_sign_out", auth_sign_out);
    t.add_task("auth_browser_start", auth_browser_start);
    t.add("auth_browser_cancel", auth_browser_cancel);
    t.add_task("api_request", api_request);
    t.add_task("api_form_upload", api_form_upload);
    // Notifications.
    t.add_task("native_notification_permission",
               on_blocking_pool_body(native_notification_permission));
    // These ask the notifier, which lives on the main thread.
    t.add_deferred("notification_status", notification_status);
    t.add_deferred("native_notification_send", native_notification_send);
    // Media.
    t.add_task("media_cache_clear", media_cache_clear);
    // Transfers.
    t.add_task("upload_open", transfer::upload_open);
    t.add_task("upload_chunk", transfer::upload_chunk);
    t.add_task("upload_finish", transfer::upload_finish);
    t.add("upload_abort", transfer::upload_abort);
    t.add("upload_forget", transfer::upload_forget);
    t.add_task("upload_part", transfer::upload_part);
    t.add_task("file_save", transfer::file_save);
    t.add_deferred("file_reveal", transfer::file_reveal);
    // Self-update.
    t.add_task("update_check", updates::update_check);
    t.add_task("update_install", updates::update_install);
    t.add_task("update_changelog", updates::update_changelog);
    return t;
  }();
  return table;
}

}  // namespace velmo
