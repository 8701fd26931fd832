// Messages: pages, posting (with the outbox's client id), edits, deletion,
// reactions, saving, pinning, polls, forwards and the file and link lists.
#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

constexpr std::size_t kMessageLimit = 25000;

bool listed(const Store& s, const Message& m) {
  // A deleted message without replies disappears; one with replies stays as a placeholder.
  (void)s;
  return !m.deleted || m.reply_count > 0;
}

std::vector<const Message*> top_level(Store& s, const Channel& c) {
  std::vector<const Message*> out;
  for (const auto& id : c.message_ids) {
    const Message* m = s.message(id);
    if (m && m->thread_id.empty() && listed(s, *m)) out.push_back(m);
  }
  return out;
}

std::size_t utf8_length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void add_activity(App& app, const Message& m, const std::string& user_id, const std::string& kind,
                  const std::string& actor, const std::string& emoji = "") {
  Activity a;
  a.id = app.store.new_id("a");
  a.workspace_id = m.workspace_id;
  a.user_id = user_id;
  a.kind = kind;
  a.actor_id = actor;
  a.message_id = m.id;
  a.emoji = emoji;
  a.at = now_iso();
  app.store.activity.push_back(a);
}

Message& own_message(App& app, ChatContext& ctx, const std::string& id) {
  Message& m = visible_message(app, ctx.ws, id, ctx.user.id);
  if (m.deleted) not_found("That message was deleted.");
  return m;
}

}  // namespace

Message& post_message(App& app, Workspace& ws, const std::string& user_id, Message m) {
  Store& s = app.store;
  Channel& c = s.channels.at(m.channel_id);
  if (c.archived) fail(403, "That channel is archived.", "ARCHIVED");
  if (m.body && utf8_length(*m.body) > kMessageLimit)
    fail(400, "Messages up to 25,000 characters.", "TOO_LONG");
  if (!m.thread_id.empty()) {
    Message* parent = s.message(m.thread_id);
    if (!parent || parent->channel_id != c.id) not_found("That thread does not exist.");
    if (!parent->thread_id.empty()) m.thread_id = parent->thread_id;  // replies stay one level deep
  }
  m.sender_id = user_id;
  Message& saved = s.add_message(std::move(m));
  c.members[user_id].last_read_at = saved.created_at;
  if (!saved.thread_id.empty()) s.thread_reads[user_id + "/" + saved.thread_id] = saved.created_at;
  broadcast_new_message(app, saved);
  // Activity: mentions, and replies in threads the others follow.
  for (const auto& uid : c.member_ids) {
    if (uid == user_id) continue;
    if (mentions(saved, uid)) {
      add_activity(app, saved, uid, "mention", user_id);
    } else if (!saved.thread_id.empty()) {
      const Message* parent = s.message(saved.thread_id);
      bool follows = parent->sender_id == uid ||
                     std::find(parent->reply_users.begin(), parent->reply_users.end(), uid) !=
                         parent->reply_users.end();
      if (follows) add_activity(app, saved, uid, "reply", user_id);
    }
  }
  if (!saved.thread_id.empty())
    if (Message* parent = s.message(saved.thread_id)) broadcast_updated(app, *parent);
  (void)ws;
  return saved;
}

void edit_message(App& app, Message& m, const std::string& text) {
  if (utf8_length(text) > kMessageLimit) fail(400, "Messages up to 25,000 characters.", "TOO_LONG");
  m.edits.push_back({{"editedAt", m.edited_at.empty() ? m.created_at : m.edited_at},
                     {"body", m.body ? json(*m.body) : json()}});
  m.body = text;
  m.edited_at = now_iso();
  broadcast_updated(app, m);
}

void delete_message(App& app, Message& m) {
  m.deleted = true;
  m.body.reset();
  m.file.reset();
  m.reactions.clear();
  m.pinned.reset();
  broadcast_updated(app, m);
  if (!m.thread_id.empty())
    if (Message* parent = app.store.message(m.thread_id)) {
      parent->reply_count = std::max(0, parent->reply_count - 1);
      broadcast_updated(app, *parent);
    }
}

json toggle_reaction(App& app, Message& m, const std::string& user_id, const std::string& emoji) {
  if (emoji.empty() || emoji.size() > 64) bad_request("That is not an emoji.");
  bool added = false;
  auto it = std::find_if(m.reactions.begin(), m.reactions.end(),
                         [&](const Reaction& r) { return r.emoji == emoji; });
  if (it == m.reactions.end()) {
    m.reactions.push_back({emoji, {user_id}});
    added = true;
  } else if (auto u = std::find(it->users.begin(), it->users.end(), user_id);
             u != it->users.end()) {
    it->users.erase(u);
    if (it->users.empty()) m.reactions.erase(it);
  } else {
    it->users.push_back(user_id);
    added = true;
  }
  json reactions = json::array();
  for (const auto& r : m.reactions)
    reactions.push_back({{"emoji", r.emoji}, {"count", r.users.size()}, {"users", r.users}});
  const Channel& c = app.store.channels.at(m.channel_id);
  app.hub.send_to_users(m.workspace_id, c.member_ids,
                        {{"type", "chat.reaction"},
                         {"messageId", m.id},
                         {"channelId", m.channel_id},
                         {"threadId", m.thread_id.empty() ? json() : json(m.thread_id)},
                         {"reactions", reactions}});
  if (added && m.sender_id != user_id) {
    const User* actor = app.store.user(user_id);
    std::string preview = m.body.value_or("").substr(0, 80);
    bool notify = app.store.prefs(m.workspace_id, m.sender_id)
                      .prefs["notifications"]
                      .value("reactions", true) &&
                  !notifications_paused(app, m.workspace_id, m.sender_id);
    app.hub.send_to_user(m.workspace_id, m.sender_id,
                         {{"type", "chat.reacted"},
                          {"messageId", m.id},
                          {"channelId", m.channel_id},
                          {"threadId", m.thread_id.empty() ? json() : json(m.thread_id)},
                          {"actorId", user_id},
                          {"actorName", actor ? actor->name : ""},
                          {"emoji", emoji},
                          {"preview", preview},
                          {"notify", notify}});
    add_activity(app, m, m.sender_id, "reaction", user_id, emoji);
  }
  return reactions;
}

void add_message_routes(App& app) {
  const std::string chat = "/api/workspaces/{ws}/chat";

  app.router.add("GET", chat + "/channels/{id}/messages", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    auto all = top_level(app.store, c);
    int limit = limit_param(req, 50);
    if (auto after = req.q("after")) {
      auto it =
          std::find_if(all.begin(), all.end(), [&](const Message* m) { return m->id == *after; });
      if (it == all.end()) {
        const Message* anchor = app.store.message(*after);
        if (!anchor) not_found("That message does not exist.");
        it = std::find_if(all.begin(), all.end(),
                          [&](const Message* m) { return m->created_at > anchor->created_at; });
      } else {
        ++it;
      }
      json out = json::array();
      for (; it != all.end() && out.size() < static_cast<std::size_t>(limit); ++it)
        out.push_back(message_json(app, **it, ctx.user.id));
      return data_response({{"messages", out}, {"hasNewer", it != all.end()}});
    }
    std::size_t end = all.size();
    if (auto before = req.q("before")) {
      auto it =
          std::find_if(all.begin(), all.end(), [&](const Message* m) { return m->id == *before; });
      if (it == all.end()) {
        const Message* anchor = app.store.message(*before);
        if (!anchor) not_found("That message does not exist.");
        it = std::find_if(all.begin(), all.end(),
                          [&](const Message* m) { return m->created_at >= anchor->created_at; });
      }
      end = static_cast<std::size_t>(it - all.begin());
    }
    std::size_t start = end > static_cast<std::size_t>(limit) ? end - limit : 0;
    json out = json::array();
    for (std::size_t i = start; i < end; ++i)
      out.push_back(message_json(app, *all[i], ctx.user.id));
    return data_response({{"messages", out}, {"hasMore", start > 0}});
  });

  app.router.add("GET", chat + "/messages/{id}/around", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& target = visible_message(app, ctx.ws, req.params["id"], ctx.user.id);
    std::string shown = target.thread_id.empty() ? target.id : target.thread_id;
    Channel& c = app.store.channels.at(target.channel_id);
    auto all = top_level(app.store, c);
    auto it =
        std::find_if(all.begin(), all.end(), [&](const Message* m) { return m->id == shown; });
    if (it == all.end()) not_found("That message was deleted.");
    std::size_t pos = static_cast<std::size_t>(it - all.begin());
    std::size_t start = pos > 25 ? pos - 25 : 0;
    std::size_t end = std::min(all.size(), pos + 26);
    json out = json::array();
    for (std::size_t i = start; i < end; ++i)
      out.push_back(message_json(app, *all[i], ctx.user.id));
    return data_response({{"channelId", c.id},
                          {"messages", out},
                          {"hasMore", start > 0},
                          {"hasNewer", end < all.size()},
                          {"messageId", shown},
                          {"replyId", target.thread_id.empty() ? json() : json(target.id)}});
  });

  app.router.add("POST", chat + "/channels/{id}/messages", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    auto client_id = opt_str(body, "clientId");
    if (client_id) {
      // The outbox may send the same message again after a lost answer: same message back.
      for (const auto& id : c.message_ids) {
        Message* m = app.store.message(id);
        if (m && m->client_id == *client_id && m->sender_id == ctx.user.id)
          return data_response(message_json(app, *m, ctx.user.id));
      }
      if (client_id->empty() || client_id->size() > 64) bad_request("\"clientId\" is not valid.");
    }
    Message m;
    m.channel_id = c.id;
    m.body = str_field(body, "body");
    if (m.body->find_first_not_of(" \t\r\n") == std::string::npos)
      bad_request("Write something first.");
    m.thread_id = opt_str(body, "threadId").value_or("");
    m.client_id = client_id.value_or("");
    Message& saved = post_message(app, ctx.ws, ctx.user.id, std::move(m));
    return data_response(message_json(app, saved, ctx.user.id));
  });

  app.router.add("PATCH", chat + "/messages/{id}", [&app](Request& req) {
    json body = req.body_json();
    std::string text = str_field(body, "body");
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    if (m.sender_id != ctx.user.id) forbidden("Only the author can edit a message.");
    edit_message(app, m, text);
    return data_response(message_json(app, m, ctx.user.id));
  });

  app.router.add("GET", chat + "/messages/{id}/edits", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    json previous = json::array();
    for (auto it = m.edits.rbegin(); it != m.edits.rend(); ++it) previous.push_back(*it);
    return data_response({{"previous", previous}});
  });

  app.router.add("DELETE", chat + "/messages/{id}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    std::string role = ctx.ws.members[ctx.user.id].role;
    if (m.sender_id != ctx.user.id && role != "owner" && role != "admin")
      forbidden("Only the author or an admin can delete a message.");
    delete_message(app, m);
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/messages/{id}/reactions", [&app](Request& req) {
    json body = req.body_json();
    std::string emoji = str_field(body, "emoji");
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    return data_response({{"reactions", toggle_reaction(app, m, ctx.user.id, emoji)}});
  });

  auto save = [&app](Request& req, bool on) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    auto& list = app.store.saved[ctx.user.id];
    std::erase(list, m.id);
    if (on) list.push_back(m.id);
    return data_response(nullptr);
  };
  app.router.add("PUT", chat + "/messages/{id}/save",
                 [save](Request& req) { return save(req, true); });
  app.router.add("DELETE", chat + "/messages/{id}/save",
                 [save](Request& req) { return save(req, false); });

  app.router.add("GET", chat + "/saved", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    json out = json::array();
    auto& list = app.store.saved[ctx.user.id];
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      Message* m = app.store.message(*it);
      if (m && !m->deleted && m->workspace_id == ctx.ws.id) {
        Channel& c = app.store.channels.at(m->channel_id);
        if (app.store.can_see(c, ctx.user.id)) out.push_back(message_json(app, *m, ctx.user.id));
      }
    }
    return data_response(out);
  });

  auto pin = [&app](Request& req, bool on) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    if (on)
      m.pinned = std::make_pair(ctx.user.id, now_iso());
    else
      m.pinned.reset();
    broadcast_updated(app, m);
    return data_response(nullptr);
  };
  app.router.add("PUT", chat + "/messages/{id}/pin",
                 [pin](Request& req) { return pin(req, true); });
  app.router.add("DELETE", chat + "/messages/{id}/pin",
                 [pin](Request& req) { return pin(req, false); });

  app.router.add("GET", chat + "/channels/{id}/pins", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    json out = json::array();
    for (auto it = c.message_ids.rbegin(); it != c.message_ids.rend(); ++it) {
      Message* m = app.store.message(*it);
      if (m && m->pinned && !m->deleted) out.push_back(message_json(app, *m, ctx.user.id));
    }
    return data_response(out);
  });

  app.router.add("POST", chat + "/channels/{id}/unread", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    Message& m = own_message(app, ctx, str_field(body, "messageId"));
    auto mem = c.members.find(ctx.user.id);
    if (mem == c.members.end()) forbidden("Join the conversation first.");
    // Just before the message, so it and everything after count as unread.
    auto t = parse_iso(m.created_at);
    mem->second.last_read_at = iso_time(*t - std::chrono::milliseconds(1));
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/channels/{id}/read", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    auto mem = c.members.find(ctx.user.id);
    if (mem != c.members.end()) mem->second.last_read_at = now_iso();
    app.hub.send_to_user(ctx.ws.id, ctx.user.id, {{"type", "chat.read"}, {"channelId", c.id}});
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/channels/{id}/polls", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    Poll p;
    p.question = str_field(body, "question");
    if (p.question.empty() || utf8_length(p.question) > 200)
      bad_request("Questions up to 200 characters.");
    if (!body.contains("options") || !body["options"].is_array() || body["options"].size() < 2 ||
        body["options"].size() > 10)
      bad_request("A poll has 2 to 10 options.");
    int n = 1;
    for (const auto& o : body["options"]) {
      std::string text = o.get<std::string>();
      if (text.empty() || utf8_length(text) > 80) bad_request("Options up to 80 characters.");
      p.options.push_back({"o" + std::to_string(n++), text});
    }
    p.multiple = body.value("multiple", false);
    Message m;
    m.channel_id = c.id;
    m.kind = "poll";
    m.body = p.question;
    m.poll = p;
    m.thread_id = opt_str(body, "threadId").value_or("");
    Message& saved = post_message(app, ctx.ws, ctx.user.id, std::move(m));
    return data_response(message_json(app, saved, ctx.user.id));
  });

  app.router.add("POST", chat + "/messages/{id}/poll/vote", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    if (!m.poll) bad_request("That message is not a poll.");
    if (m.poll->closed) fail(409, "That poll is closed.", "POLL_CLOSED");
    std::vector<std::string> chosen;
    for (const auto& o : body.at("optionIds")) {
      std::string id = o.get<std::string>();
      bool known = std::any_of(m.poll->options.begin(), m.poll->options.end(),
                               [&](const PollOption& opt) { return opt.id == id; });
      if (!known) bad_request("That option does not exist.");
      if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
    }
    if (chosen.size() > 1 && !m.poll->multiple) bad_request("Choose one option.");
    if (chosen.empty())
      m.poll->votes.erase(ctx.user.id);
    else
      m.poll->votes[ctx.user.id] = chosen;
    broadcast_updated(app, m);
    return data_response(message_json(app, m, ctx.user.id));
  });

  app.router.add("POST", chat + "/messages/{id}/poll/close", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = own_message(app, ctx, req.params["id"]);
    if (!m.poll) bad_request("That message is not a poll.");
    const Channel& c = app.store.channels.at(m.channel_id);
    auto member = c.members.find(ctx.user.id);
    bool admin = member != c.members.end() && member->second.role == "admin";
    if (m.sender_id != ctx.user.id && !admin)
      forbidden("Only the author or a conversation admin can close a poll.");
    m.poll->closed = true;
    broadcast_updated(app, m);
    return data_response(message_json(app, m, ctx.user.id));
  });

  app.router.add("POST", chat + "/messages/{id}/forward", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& src = own_message(app, ctx, req.params["id"]);
    Channel& to = visible_channel(app, ctx.ws, str_field(body, "channelId"), ctx.user.id);
    if (!app.store.is_member(to, ctx.user.id)) forbidden("Join the conversation first.");
    const Channel& from = app.store.channels.at(src.channel_id);
    const User* sender = app.store.user(src.sender_id);
    Message m;
    m.channel_id = to.id;
    m.kind = "forward";
    if (auto comment = opt_str(body, "comment")) m.body = *comment;
    m.payload = {
        {"forwarded",
         {{"senderId", src.sender_id},
          {"senderName", sender ? sender->name : ""},
          {"channelId", from.id},
          {"channelName", from.name ? json(*from.name) : json()},
          {"createdAt", src.created_at},
          {"body", src.body ? json(*src.body) : json()},
          {"kind", src.kind},
          {"file", src.file ? json{{"name", src.file->name}, {"size", src.file->bytes->size()}}
                            : json()}}}};
    post_message(app, ctx.ws, ctx.user.id, std::move(m));
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/channels/{id}/messages/share", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    Message& src = own_message(app, ctx, str_field(body, "messageId"));
    if (!src.file) bad_request("That message has no file.");
    auto client_id = opt_str(body, "clientId");
    if (client_id)
      for (const auto& id : c.message_ids) {
        Message* m = app.store.message(id);
        if (m && m->client_id == *client_id && m->sender_id == ctx.user.id)
          return data_response(message_json(app, *m, ctx.user.id));
      }
    Message m;
    m.channel_id = c.id;
    m.file = src.file;
    m.body = opt_str(body, "body");
    m.thread_id = opt_str(body, "threadId").value_or("");
    m.client_id = client_id.value_or("");
    Message& saved = post_message(app, ctx.ws, ctx.user.id, std::move(m));
    return data_response(message_json(app, saved, ctx.user.id));
  });

  app.router.add("GET", chat + "/channels/{id}/files", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    auto before = req.q("before");
    bool started = !before;
    json out = json::array();
    bool more = false;
    for (auto it = c.message_ids.rbegin(); it != c.message_ids.rend(); ++it) {
      Message* m = app.store.message(*it);
      if (!m || !m->file || m->deleted) continue;
      if (!started) {
        started = m->id == *before;
        continue;
      }
      if (out.size() == 30) {
        more = true;
        break;
      }
      out.push_back(message_json(app, *m, ctx.user.id));
    }
    return data_response({{"files", out}, {"hasMore", more}});
  });

  app.router.add("GET", chat + "/files", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto q = req.q("q");
    json all = json::array();
    for (auto it = app.store.messages.rbegin(); it != app.store.messages.rend(); ++it) {
      const Message& m = it->second;
      if (m.workspace_id != ctx.ws.id || !m.file || m.deleted) continue;
      const Channel& c = app.store.channels.at(m.channel_id);
      if (!app.store.can_see(c, ctx.user.id)) continue;
      if (q && !contains_ci(m.file->name, *q)) continue;
      const User* sender = app.store.user(m.sender_id);
      all.push_back({{"messageId", m.id},
                     {"name", m.file->name},
                     {"size", m.file->bytes->size()},
                     {"senderId", m.sender_id},
                     {"senderName", sender ? sender->name : ""},
                     {"channelId", m.channel_id},
                     {"createdAt", m.created_at}});
    }
    std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) {
      return a["createdAt"].get<std::string>() > b["createdAt"].get<std::string>();
    });
    return data_response(list_page(all, req, 30, false));
  });

  app.router.add("GET", chat + "/channels/{id}/links", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    json all = json::array();
    for (auto it = c.message_ids.rbegin(); it != c.message_ids.rend(); ++it) {
      Message* m = app.store.message(*it);
      if (!m || !m->body || m->deleted) continue;
      const std::string& b = *m->body;
      for (std::size_t pos = 0; (pos = b.find("http", pos)) != std::string::npos;) {
        if (b.compare(pos, 7, "http://") != 0 && b.compare(pos, 8, "https://") != 0) {
          pos += 4;
          continue;
        }
        std::size_t end = b.find_first_of(" \t\r\n<>\"|", pos);
        std::string url = b.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        all.push_back({{"url", url},
                       {"senderId", m->sender_id},
                       {"messageId", m->id},
                       {"createdAt", m->created_at}});
        pos = end == std::string::npos ? b.size() : end;
      }
    }
    int limit = limit_param(req, 40);
    std::size_t start = 0;
    if (auto before = req.q("before")) start = std::stoul(*before);
    json links = json::array();
    for (std::size_t i = start; i < all.size() && links.size() < static_cast<std::size_t>(limit);
         ++i)
      links.push_back(all[i]);
    std::size_t next = start + links.size();
    return data_response({{"links", links},
                          {"hasMore", next < all.size()},
                          {"nextBefore", next < all.size() ? json(std::to_string(next)) : json()}});
  });

  app.router.add("GET", chat + "/link-preview", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    chat_context(app, req);
    // No traffic leaves the machine: only previews a test gave are answered.
    auto url = req.q("url");
    auto canned = url ? app.store.link_previews.find(*url) : app.store.link_previews.end();
    return data_response(canned == app.store.link_previews.end() ? json() : canned->second);
  });

  app.router.add("GET", chat + "/search", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto q = req.q("q");
    auto from = req.q("from");
    auto in = req.q("in");
    json out = json::array();
    for (auto it = app.store.messages.rbegin(); it != app.store.messages.rend(); ++it) {
      const Message& m = it->second;
      if (m.workspace_id != ctx.ws.id || m.deleted || !m.body) continue;
      if (!app.store.can_see(app.store.channels.at(m.channel_id), ctx.user.id)) continue;
      if (q && !contains_ci(*m.body, *q)) continue;
      if (from && m.sender_id != *from) continue;
      if (in && m.channel_id != *in) continue;
      if (auto after = req.q("after"); after && m.created_at < *after) continue;
      if (auto before = req.q("before"); before && m.created_at >= *before) continue;
      out.push_back(message_json(app, m, ctx.user.id));
    }
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
      return a["createdAt"].get<std::string>() > b["createdAt"].get<std::string>();
    });
    if (out.size() > 100) out.erase(out.begin() + 100, out.end());
    return data_response(out);
  });
}

}  // namespace devserver
