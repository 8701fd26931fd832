#include "views.hpp"

#include <cctype>
#include <cstdio>

namespace devserver {

namespace {

json opt(const std::optional<std::string>& v) {
  return v ? json(*v) : json();
}
json opt_time(const std::string& v) {
  return v.empty() ? json() : json(v);
}

}  // namespace

json user_json(const User& u) {
  return {{"id", u.id}, {"email", u.email}, {"name", u.name}};
}

json person_json(App& app, const Workspace& ws, const std::string& user_id) {
  Store& s = app.store;
  const User* u = s.user(user_id);
  const Profile& p = s.profiles[user_id];
  auto member = ws.members.find(user_id);
  Preferences& pr = s.prefs(ws.id, user_id);
  std::string now = now_iso();
  json status = nullptr;
  if (!pr.paused_until.empty() && pr.paused_until > now)
    status = "dnd";
  else if (!pr.focus_until.empty() && pr.focus_until > now)
    status = "focus";
  const json& st = pr.prefs["status"];
  json custom = nullptr;
  bool has_emoji = st.contains("emoji") && st["emoji"].is_string();
  bool has_text =
      st.contains("text") && st["text"].is_string() && !st["text"].get<std::string>().empty();
  if (has_emoji || has_text)
    custom = {{"emoji", st.value("emoji", json())},
              {"text", st.value("text", "")},
              {"until", st.value("until", json())}};
  json j{{"userId", user_id},
         {"name", u ? u->name : "Unknown"},
         {"image", opt(p.image)},
         {"title", member != ws.members.end() ? opt(member->second.title) : json()},
         {"level", member != ws.members.end() ? member->second.level : 0},
         {"role", member != ws.members.end() ? member->second.role : "member"},
         {"online", app.hub.is_online(ws.id, user_id)},
         {"status", status},
         {"custom", custom},
         {"away", st.value("away", false)},
         {"timezone", opt(p.timezone)}};
  return j;
}

json profile_json(App& app, const User& u) {
  const Profile& p = app.store.profiles[u.id];
  auto nul = [](const std::string& v) { return v.empty() ? json() : json(v); };
  return {{"name", u.name},
          {"designation", nul(p.designation)},
          {"pronouns", nul(p.pronouns)},
          {"phone", nul(p.phone)},
          {"locationCity", nul(p.location_city)},
          {"locationCountry", nul(p.location_country)},
          {"timezone", opt(p.timezone)},
          {"image", opt(p.image)}};
}

bool mentions(const Message& m, const std::string& user_id) {
  if (!m.body) return false;
  return m.body->find("<@" + user_id + ">") != std::string::npos ||
         m.body->find("<!here>") != std::string::npos ||
         m.body->find("<!channel>") != std::string::npos;
}

namespace {

bool names_user(const Message& m, const std::string& user_id) {
  return m.body && m.body->find("<@" + user_id + ">") != std::string::npos;
}

// Unread replies from others in a thread the viewer follows: they wrote the
// parent or replied, or the parent names them; a reply that names them counts
// even in a thread they do not follow. The mark is their last read of it.
int thread_unread(const Store& s, const Message& parent, const std::vector<const Message*>& replies,
                  const std::string& viewer) {
  bool follows = parent.sender_id == viewer || names_user(parent, viewer);
  for (const Message* r : replies) follows = follows || r->sender_id == viewer;
  auto read = s.thread_reads.find(viewer + "/" + parent.id);
  std::string since = read == s.thread_reads.end() ? std::string() : read->second;
  int unread = 0;
  for (const Message* r : replies)
    if (r->sender_id != viewer && r->created_at > since && (follows || names_user(*r, viewer)))
      ++unread;
  return unread;
}

// The live replies of each parent in a conversation, in order.
std::map<std::string, std::vector<const Message*>> replies_by_parent(Store& s, const Channel& c) {
  std::map<std::string, std::vector<const Message*>> out;
  for (const auto& id : c.message_ids) {
    const Message* m = s.message(id);
    if (m && !m->thread_id.empty() && !m->deleted) out[m->thread_id].push_back(m);
  }
  return out;
}

}  // namespace

std::string last_top_level_at(Store& s, const Channel& c) {
  for (auto id = c.message_ids.rbegin(); id != c.message_ids.rend(); ++id) {
    const Message* m = s.message(*id);
    if (m && m->thread_id.empty() && !m->deleted) return m->created_at;
  }
  return "";
}

namespace {

// `text` as a JSON string, onto the end of `out`.
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Runs that need no escape go in whole: a large page is mostly such runs.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch != '"' && ch != '\\' && ch >= 0x20) continue;
    out.append(text, run, i - run);
    if (ch < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else {
      out += '\\';
      out += static_cast<char>(ch);
    }
    run = i + 1;
  }
  out.append(text, run);
  out += '"';
}

// Everything of a conversation as the client sees it but its member ids.
json channel_fields(App& app, const Channel& c, const std::string& viewer) {
  Store& s = app.store;
  auto mem = c.members.find(viewer);
  bool member = mem != c.members.end();
  // In a direct conversation every unread message from others counts as a mention.
  bool direct = c.kind == "dm";
  int unread = 0, mention_count = 0, thread_unread_count = 0;
  std::string last_message_at;
  auto replies = replies_by_parent(s, c);
  for (const auto& id : c.message_ids) {
    const Message* m = s.message(id);
    if (!m || !m->thread_id.empty() || m->deleted) continue;
    last_message_at = m->created_at;
    if (member && m->sender_id != viewer && m->created_at > mem->second.last_read_at) {
      ++unread;
      if (direct || mentions(*m, viewer)) ++mention_count;
    }
    if (member)
      if (auto it = replies.find(m->id); it != replies.end())
        thread_unread_count += thread_unread(s, *m, it->second, viewer);
  }
  std::string my_role = member ? mem->second.role : "member";
  json j{{"id", c.id},
         {"kind", c.kind},
         {"name", opt(c.name)},
         {"topic", opt(c.topic)},
         {"isPrivate", c.is_private},
         {"isMember", member},
         {"archived", c.archived},
         {"isDefault", c.is_default},
         {"memberCount", c.member_ids.size()},
         {"myRole", my_role},
         {"createdById", c.created_by},
         {"muted", member && mem->second.muted},
         {"notify", member ? mem->second.notify : "default"},
         {"unreadCount", unread},
         {"mentionCount", mention_count},
         {"threadUnreadCount", thread_unread_count},
         {"lastReadAt", member ? opt_time(mem->second.last_read_at) : json()},
         {"lastMessageAt", opt_time(last_message_at)},
         {"createdAt", c.created_at}};
  return j;
}

}  // namespace

json channel_json(App& app, const Channel& c, const std::string& viewer) {
  json j = channel_fields(app, c, viewer);
  j["memberIds"] = c.member_ids;
  return j;
}

void write_channel(std::string& out, App& app, const Channel& c, const std::string& viewer) {
  std::string fields = channel_fields(app, c, viewer).dump();
  fields.pop_back();  // the closing brace: the member ids go in before it
  out += fields;
  out += ",\"memberIds\":[";
  for (std::size_t i = 0; i < c.member_ids.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, c.member_ids[i]);
  }
  out += "]}";
}

json message_json(App& app, const Message& m, const std::string& viewer) {
  Store& s = app.store;
  const User* sender = s.user(m.sender_id);
  json reactions = json::array();
  for (const auto& r : m.reactions)
    reactions.push_back({{"emoji", r.emoji}, {"count", r.users.size()}, {"users", r.users}});
  json payload = m.payload;
  if (m.poll) {
    const Poll& p = *m.poll;
    json options = json::array(), counts = json::object(), voters = json::object();
    for (const auto& o : p.options) {
      options.push_back({{"id", o.id}, {"text", o.text}});
      counts[o.id] = 0;
      voters[o.id] = json::array();
    }
    int total = 0;
    for (const auto& [uid, chosen] : p.votes) {
      for (const auto& oid : chosen) {
        counts[oid] = counts[oid].get<int>() + 1;
        voters[oid].push_back(uid);
        ++total;
      }
    }
    json mine = nullptr;
    if (!viewer.empty()) {
      auto it = p.votes.find(viewer);
      mine = it == p.votes.end() ? json::array() : json(it->second);
    }
    payload = {{"question", p.question}, {"options", options}, {"multiple", p.multiple},
               {"closed", p.closed},     {"mine", mine},       {"total", total},
               {"counts", counts},       {"voters", voters}};
  }
  json file = nullptr;
  if (m.file && !m.deleted)
    file = {{"name", m.file->name},
            {"size", m.file->bytes->size()},
            {"url", "/api/workspaces/" + m.workspace_id + "/chat/messages/" + m.id + "/file"}};
  json j{{"id", m.id},
         {"channelId", m.channel_id},
         {"threadId", m.thread_id.empty() ? json() : json(m.thread_id)},
         {"body", m.deleted ? json() : opt(m.body)},
         {"kind", m.kind},
         {"payload", m.deleted ? json() : payload},
         {"file", file},
         {"senderId", m.sender_id},
         {"sender", {{"name", sender ? sender->name : "Unknown"}}},
         {"reactions", reactions},
         {"replyCount", m.reply_count},
         {"replyUsers", m.reply_users},
         {"lastReplyAt", opt_time(m.last_reply_at)},
         {"editedAt", opt_time(m.edited_at)},
         {"deleted", m.deleted},
         {"pinned", m.pinned ? json{{"by", m.pinned->first}, {"at", m.pinned->second}} : json()},
         {"createdAt", m.created_at}};
  if (!m.client_id.empty()) j["clientId"] = m.client_id;
  if (!viewer.empty() && m.thread_id.empty() && m.reply_count > 0) {
    const Channel* c = s.channel(m.channel_id);
    auto replies = replies_by_parent(s, *c);
    int unread = thread_unread(s, m, replies[m.id], viewer);
    j["threadUnread"] = unread;
  }
  return j;
}

json workspace_json(const Store& s, const Workspace& ws, const std::string& viewer) {
  auto it = ws.members.find(viewer);
  // Named apart from the conversation pages, which run newest activity first: in a large
  // workspace the default channel is often on none of the first ones.
  json default_channel = nullptr;
  for (const auto& cid : ws.channel_ids) {
    auto c = s.channels.find(cid);
    if (c != s.channels.end() && c->second.is_default) {
      default_channel = cid;
      break;
    }
  }
  return {{"id", ws.id},
          {"name", ws.name},
          {"slug", ws.slug},
          {"role", it == ws.members.end() ? "member" : it->second.role},
          {"defaultChannelId", default_channel}};
}

json preferences_json(App& app, const Workspace& ws, const std::string& user_id) {
  Preferences& p = app.store.prefs(ws.id, user_id);
  std::string now = now_iso();
  return {{"prefs", p.prefs},
          {"pausedUntil", p.paused_until > now ? json(p.paused_until) : json()},
          {"focusUntil", p.focus_until > now ? json(p.focus_until) : json()},
          {"timezone", ws.timezone}};
}

ChatContext chat_context(App& app, const Request& req) {
  User& user = app.require_user(req);
  Workspace* ws = app.store.workspace(req.params.at("ws"));
  if (!ws) not_found("That workspace does not exist.");
  if (!ws->members.count(user.id)) fail(403, "You are not in that workspace.", "NOT_MEMBER");
  return {user, *ws};
}

Channel& visible_channel(App& app, const Workspace& ws, const std::string& id,
                         const std::string& user_id) {
  Channel* c = app.store.channel(id);
  if (!c || c->workspace_id != ws.id) not_found("That conversation does not exist.");
  if (!app.store.can_see(*c, user_id)) fail(403, "That conversation is private.", "FORBIDDEN");
  return *c;
}

Message& visible_message(App& app, const Workspace& ws, const std::string& id,
                         const std::string& user_id) {
  Message* m = app.store.message(id);
  if (!m || m->workspace_id != ws.id) not_found("That message does not exist.");
  visible_channel(app, ws, m->channel_id, user_id);
  return *m;
}

bool notifications_paused(App& app, const std::string& ws, const std::string& user_id) {
  const Preferences& p = app.store.prefs(ws, user_id);
  return !p.paused_until.empty() && p.paused_until > now_iso();
}

namespace {

bool word_char(unsigned char ch) {
  return std::isalnum(ch) || ch == '_' || ch >= 0x80;
}

std::string lower_ascii(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// One of the recipient's keywords as a whole word, in any case.
bool names_keyword(App& app, const std::string& ws, const Message& m, const std::string& user_id) {
  if (!m.body) return false;
  const json& prefs = app.store.prefs(ws, user_id).prefs;
  auto notifications = prefs.find("notifications");
  if (notifications == prefs.end() || !notifications->is_object()) return false;
  auto keywords = notifications->find("keywords");
  if (keywords == notifications->end() || !keywords->is_array()) return false;
  const std::string body = lower_ascii(*m.body);
  for (const auto& keyword : *keywords) {
    if (!keyword.is_string()) continue;
    const std::string word = lower_ascii(keyword.get<std::string>());
    if (word.empty()) continue;
    for (auto at = body.find(word); at != std::string::npos; at = body.find(word, at + 1)) {
      const bool starts = at == 0 || !word_char(body[at - 1]);
      const bool ends = at + word.size() == body.size() || !word_char(body[at + word.size()]);
      if (starts && ends) return true;
    }
  }
  return false;
}

}  // namespace

// What a conversation left at "default" follows: the recipient's
// notifications.level, "mentions" when it is absent or unknown.
std::string notify_level(App& app, const std::string& ws, const Membership& mem,
                         const std::string& user_id) {
  if (mem.notify != "default") return mem.notify;
  const json& prefs = app.store.prefs(ws, user_id).prefs;
  auto notifications = prefs.find("notifications");
  if (notifications == prefs.end() || !notifications->is_object()) return "mentions";
  auto level = notifications->find("level");
  if (level == notifications->end() || !level->is_string()) return "mentions";
  const std::string value = level->get<std::string>();
  return value == "all" || value == "nothing" ? value : "mentions";
}

void broadcast_new_message(App& app, const Message& m) {
  const Channel* c = app.store.channel(m.channel_id);
  if (!c) return;
  for (const auto& uid : c->member_ids) {
    bool notify = false;
    if (uid != m.sender_id) {
      const auto& mem = c->members.at(uid);
      const bool named = mentions(m, uid) || names_keyword(app, c->workspace_id, m, uid);
      const std::string level = notify_level(app, c->workspace_id, mem, uid);
      if (c->kind == "dm" || named)
        notify = true;
      else if (level == "all")
        notify = true;
      if (level == "nothing" || mem.muted) notify = notify && named && !mem.muted;
      if (notifications_paused(app, c->workspace_id, uid)) notify = false;
    }
    app.hub.send_to_user(
        c->workspace_id, uid,
        {{"type", "chat.message"}, {"message", message_json(app, m, uid)}, {"notify", notify}});
  }
}

void broadcast_updated(App& app, const Message& m) {
  const Channel* c = app.store.channel(m.channel_id);
  if (!c) return;
  json frame{{"type", "chat.message.updated"}, {"message", message_json(app, m, "")}};
  app.hub.send_to_users(c->workspace_id, c->member_ids, frame);
}

void announce_channels(App& app, const std::string& ws, const std::vector<std::string>& users) {
  app.hub.send_to_users(ws, users, {{"type", "chat.channels"}});
}

int limit_param(const Request& req, int fallback, int max) {
  auto v = req.q("limit");
  if (!v) return fallback;
  try {
    int n = std::stoi(*v);
    return std::clamp(n, 1, max);
  } catch (...) {
    bad_request("\"limit\" must be a number.");
  }
}

PageWindow page_window(std::size_t size, const Request& req, int default_limit) {
  int limit = limit_param(req, default_limit);
  std::size_t offset = 0;
  if (auto c = req.q("cursor")) {
    try {
      offset = std::stoul(*c);
    } catch (...) {
      bad_request("That cursor is not valid.");
    }
  }
  std::size_t end =
      offset < size ? std::min(size, offset + static_cast<std::size_t>(limit)) : offset;
  return {offset, end, size};
}

json window_page(const PageWindow& w, json items, bool with_total) {
  json page{{"items", std::move(items)},
            {"nextCursor", w.end < w.size ? json(std::to_string(w.end)) : json()}};
  if (with_total) page["total"] = w.size;
  return page;
}

json list_page(const json& all, const Request& req, int default_limit, bool with_total) {
  PageWindow w = page_window(all.size(), req, default_limit);
  json items = json::array();
  for (std::size_t i = w.first; i < w.end; ++i) items.push_back(all[i]);
  return window_page(w, std::move(items), with_total);
}

}  // namespace devserver
