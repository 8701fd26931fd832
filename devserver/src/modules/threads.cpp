// Threads: one thread's page, marking it read, and the threads a user follows.
#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

std::vector<const Message*> replies_of(Store& s, const Message& parent) {
  std::vector<const Message*> out;
  const Channel& c = s.channels.at(parent.channel_id);
  for (const auto& id : c.message_ids) {
    const Message* m = s.message(id);
    if (m && m->thread_id == parent.id && !m->deleted) out.push_back(m);
  }
  return out;
}

}  // namespace

void add_thread_routes(App& app) {
  const std::string chat = "/api/workspaces/{ws}/chat";

  app.router.add("GET", chat + "/messages/{id}/thread", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& parent = visible_message(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!parent.thread_id.empty()) bad_request("That message is a reply.");
    auto replies = replies_of(app.store, parent);
    std::size_t end = replies.size();
    if (auto before = req.q("before")) {
      auto it = std::find_if(replies.begin(), replies.end(),
                             [&](const Message* m) { return m->id == *before; });
      end = static_cast<std::size_t>(it - replies.begin());
    }
    std::size_t limit = static_cast<std::size_t>(limit_param(req, 50));
    std::size_t start = end > limit ? end - limit : 0;
    json out = json::array();
    for (std::size_t i = start; i < end; ++i)
      out.push_back(message_json(app, *replies[i], ctx.user.id));
    return data_response({{"parent", message_json(app, parent, ctx.user.id)},
                          {"replies", out},
                          {"hasMore", start > 0}});
  });

  app.router.add("POST", chat + "/messages/{id}/thread/read", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& parent = visible_message(app, ctx.ws, req.params["id"], ctx.user.id);
    app.store.thread_reads[ctx.user.id + "/" + parent.id] = now_iso();
    return data_response(nullptr);
  });

  app.router.add("GET", chat + "/threads", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    std::vector<const Message*> followed;
    for (const auto& [id, m] : app.store.messages) {
      if (m.workspace_id != ctx.ws.id || !m.thread_id.empty() || m.reply_count == 0) continue;
      bool follows =
          m.sender_id == ctx.user.id ||
          std::find(m.reply_users.begin(), m.reply_users.end(), ctx.user.id) != m.reply_users.end();
      if (follows && app.store.can_see(app.store.channels.at(m.channel_id), ctx.user.id))
        followed.push_back(&m);
    }
    std::sort(followed.begin(), followed.end(), [](const Message* a, const Message* b) {
      return a->last_reply_at > b->last_reply_at;
    });
    json all = json::array();
    for (const Message* m : followed) {
      auto replies = replies_of(app.store, *m);
      json shown = json::array();
      for (std::size_t i = replies.size() > 3 ? replies.size() - 3 : 0; i < replies.size(); ++i)
        shown.push_back(message_json(app, *replies[i], ctx.user.id));
      json parent = message_json(app, *m, ctx.user.id);
      all.push_back(
          {{"parent", parent}, {"replies", shown}, {"unread", parent.value("threadUnread", 0)}});
    }
    return data_response(list_page(all, req, 20, false));
  });
}

}  // namespace devserver
