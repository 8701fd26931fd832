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
#include "dispatch.hpp"

namespace velmo {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    using R = RunsOn;
    // Desktop shell: the inline commands and the message links.
    t.add("set_unread", R::main_thread, set_unread);
    t.add("focus_window", R::main_thread, focus_window);
    t.add("forget_session", R::main_thread, forget_session);
    t.add("app_environment", R::main_thread, app_environment);
    t.add("open_notification_settings", R::main_thread, open_notification_settings);
    t.add("auth_browser_cancel", R::main_thread, auth_browser_cancel);
    t.add("deep_link_take", R::main_thread,
          [](App&, const Invocation&) { return Reply::of(deep_link_take()); });
    // Sign-in and API bridge.
    t.add("auth_session", R::task, auth_session);
    t.add("auth_sign_out", R::task, auth_sign_out);
    t.add("auth_browser_start", R::task, auth_browser_start);
    t.add("api_request", R::task, api_request);
    t.add("api_form_upload", R::task, api_form_upload);
    // Notifications.
    t.add("notification_status", R::task, notification_status);
    t.add("native_notification_permission", R::task, native_notification_permission);
    t.add("native_notification_send", R::task, native_notification_send);
    // Media.
    t.add("media_cache_clear", R::task, media_cache_clear);
    // Transfers.
    t.add("upload_open", R::task, transfer::upload_open);
    t.add("upload_chunk", R::task, transfer::upload_chunk);
    t.add("upload_finish", R::task, transfer::upload_finish);
    t.add("upload_abort", R::main_thread, transfer::upload_abort);
    t.add("upload_forget", R::main_thread, transfer::upload_forget);
    t.add("upload_part", R::task, transfer::upload_part);
    t.add("file_save", R::task, transfer::file_save);
    t.add("file_reveal", R::main_thread, transfer::file_reveal);
    // Self-update.
    t.add("update_check", R::task, updates::update_check);
    t.add("update_install", R::task, updates::update_install);
    t.add("update_changelog", R::task, updates::update_changelog);
    return t;
  }();
  return table;
}

}  // namespace velmo
