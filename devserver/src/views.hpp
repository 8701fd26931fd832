// The JSON records of the service as one user sees them.
#pragma once

#include "app.hpp"

namespace devserver {

json user_json(const User& u);
json person_json(App& app, const Workspace& ws, const std::string& user_id);
json profile_json(App& app, const User& u);
json channel_json(App& app, const Channel& c, const std::string& viewer);
// The same conversation written straight onto `out` as JSON text. A large
// workspace's page holds a hundred thousand member ids, and making each a
// JSON value first took most of the answer's time.
void write_channel(std::string& out, App& app, const Channel& c, const std::string& viewer);
// `viewer` empty: a broadcast copy (poll `mine` null, no per-user thread counts).
json message_json(App& app, const Message& m, const std::string& viewer);
json workspace_json(const Store& s, const Workspace& ws, const std::string& viewer);
json preferences_json(App& app, const Workspace& ws, const std::string& user_id);

// A conversation the user may read, or a 404/403 failure. Store locked.
Channel& visible_channel(App& app, const Workspace& ws, const std::string& channel_id,
                         const std::string& user_id);
Message& visible_message(App& app, const Workspace& ws, const std::string& message_id,
                         const std::string& user_id);

// The signed-in user and the workspace of a chat route ({ws}). Store locked.
struct ChatContext {
  User& user;
  Workspace& ws;
};
ChatContext chat_context(App& app, const Request& req);

bool mentions(const Message& m, const std::string& user_id);
// The user paused notifications in this workspace, and the pause lies ahead.
bool notifications_paused(App& app, const std::string& ws, const std::string& user_id);
// Sends chat.message to every member's sockets, with `notify` worked out for each.
void broadcast_new_message(App& app, const Message& m);
void broadcast_updated(App& app, const Message& m);
// "chat.channels" to the given users.
void announce_channels(App& app, const std::string& ws, const std::vector<std::string>& users);
// The items [first, end) of a list of `size` that one page shows, from the request's
// offset cursor and limit.
struct PageWindow {
  std::size_t first, end, size;
};
PageWindow page_window(std::size_t size, const Request& req, int default_limit);
// The page {items, nextCursor[, total]} of a window whose items were built alone.
json window_page(const PageWindow& w, json items, bool with_total);
// The time of the last top-level message that is not deleted, "" with none.
std::string last_top_level_at(Store& s, const Channel& c);
// A list page {items, nextCursor[, total]} over `all`, paged by offset cursors.
json list_page(const json& all, const Request& req, int default_limit, bool with_total);
int limit_param(const Request& req, int fallback, int max = 200);

}  // namespace devserver
