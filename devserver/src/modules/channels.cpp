// Conversations: lists by kind, browse, create, archive, join, leave,
// members and roles, notification settings, and direct messages.
#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

std::vector<std::string> split_ids(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    if (comma > pos) out.push_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return out;
}

Channel& admin_channel(App& app, Workspace& ws, const std::string& user_id, const std::string& id) {
  Channel& c = visible_channel(app, ws, id, user_id);
  auto mem = c.members.find(user_id);
  std::string ws_role = ws.members[user_id].role;
  bool admin = (mem != c.members.end() && mem->second.role == "admin") || ws_role == "owner" ||
               ws_role == "admin";
  if (!admin) forbidden("Only a channel admin can do that.");
  return c;
}

Channel& admin_channel(App& app, ChatContext& ctx, const std::string& id) {
  return admin_channel(app, ctx.ws, ctx.user.id, id);
}

bool valid_channel_name(const std::string& name) {
  if (name.empty() || name.size() > 80) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

void set_channel_archived(App& app, Workspace& ws, const std::string& actor,
                          const std::string& channel_id, bool on) {
  Channel& c = admin_channel(app, ws, actor, channel_id);
  if (c.is_default) fail(409, "The default channel can't be archived.", "DEFAULT_CHANNEL");
  c.archived = on;
  announce_channels(app, ws.id, ws.member_ids);
}

void set_channel_role(App& app, Workspace& ws, const std::string& actor,
                      const std::string& channel_id, const std::string& user_id,
                      const std::string& role) {
  if (role != "admin" && role != "member") bad_request("A role is \"admin\" or \"member\".");
  Channel& c = admin_channel(app, ws, actor, channel_id);
  auto mem = c.members.find(user_id);
  if (mem == c.members.end()) not_found("That person is not a member.");
  mem->second.role = role;
  announce_channels(app, ws.id, c.member_ids);
}

void add_channel_routes(App& app) {
  const std::string chat = "/api/workspaces/{ws}/chat";

  app.router.add("GET", chat + "/channels", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto kind = req.q("kind");
    auto ids = req.q("ids");
    bool archived = req.q("archived").has_value();
    std::vector<std::string> wanted = ids ? split_ids(*ids) : std::vector<std::string>{};
    std::vector<const Channel*> shown;
    for (const auto& cid : ctx.ws.channel_ids) {
      const Channel& c = app.store.channels.at(cid);
      if (!app.store.can_see(c, ctx.user.id)) continue;
      if (ids) {
        if (std::find(wanted.begin(), wanted.end(), c.id) == wanted.end()) continue;
      } else if (archived) {
        if (!c.archived) continue;
      } else {
        if (!app.store.is_member(c, ctx.user.id) || c.archived) continue;
        if (kind && c.kind != *kind) continue;
      }
      shown.push_back(&c);
    }
    auto as_json = [&](auto first, auto last) {
      json out = json::array();
      for (auto it = first; it != last; ++it) out.push_back(channel_json(app, **it, ctx.user.id));
      return out;
    };
    if (!kind && !ids && !archived && !req.q("limit") && !req.q("cursor"))
      return data_response(as_json(shown.begin(), shown.end()));  // the plain list
    if (ids)
      return data_response(
          {{"items", as_json(shown.begin(), shown.end())}, {"nextCursor", nullptr}});
    // Pages run newest activity first, so a first page holds everything that moved lately.
    // Only the page's own conversations are written out: a large workspace's member lists
    // would otherwise be built for every conversation it has.
    std::vector<std::pair<std::string, const Channel*>> by_activity;
    by_activity.reserve(shown.size());
    for (const Channel* c : shown) {
      std::string last = last_top_level_at(app.store, *c);
      by_activity.emplace_back(last.empty() ? c->created_at : std::move(last), c);
    }
    std::stable_sort(by_activity.begin(), by_activity.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    PageWindow w = page_window(by_activity.size(), req, 50);
    std::string page = "{\"data\":{\"items\":[";
    for (std::size_t i = w.first; i < w.end; ++i) {
      if (i > w.first) page += ',';
      write_channel(page, app, *by_activity[i].second, ctx.user.id);
    }
    page += "],\"nextCursor\":" + window_page(w, json::array(), false)["nextCursor"].dump() + "}}";
    return text_response(200, std::move(page), "application/json; charset=utf-8");
  });

  app.router.add("GET", chat + "/channels/browse", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto q = req.q("q");
    json all = json::array();
    std::vector<const Channel*> found;
    for (const auto& cid : ctx.ws.channel_ids) {
      const Channel& c = app.store.channels.at(cid);
      if (c.kind != "channel" || c.is_private || c.archived) continue;
      if (q && !contains_ci(c.name.value_or(""), *q)) continue;
      found.push_back(&c);
    }
    std::sort(found.begin(), found.end(), [](const Channel* a, const Channel* b) {
      return a->name.value_or("") < b->name.value_or("");
    });
    for (auto* c : found) all.push_back(channel_json(app, *c, ctx.user.id));
    return data_response(list_page(all, req, 50, false));
  });

  app.router.add("POST", chat + "/channels", [&app](Request& req) {
    json body = req.body_json();
    std::string name = str_field(body, "name");
    if (!valid_channel_name(name))
      bad_request("Channel names use lower-case letters, digits, \"-\" and \"_\", up to 80.");
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    for (const auto& cid : ctx.ws.channel_ids)
      if (app.store.channels[cid].name == name) fail(409, "That name is taken.", "NAME_TAKEN");
    Channel c;
    c.id = app.store.new_id("c");
    c.workspace_id = ctx.ws.id;
    c.name = name;
    c.topic = opt_str(body, "topic");
    c.is_private = body.value("isPrivate", false);
    c.created_by = ctx.user.id;
    c.created_at = now_iso();
    app.store.add_member(c, ctx.user.id, "admin");
    if (body.contains("memberIds"))
      for (const auto& m : body["memberIds"]) {
        std::string uid = m.get<std::string>();
        if (ctx.ws.members.count(uid)) app.store.add_member(c, uid);
      }
    ctx.ws.channel_ids.push_back(c.id);
    Channel& saved = app.store.channels[c.id] = c;
    announce_channels(app, ctx.ws.id, c.is_private ? saved.member_ids : ctx.ws.member_ids);
    return data_response(channel_json(app, saved, ctx.user.id));
  });

  app.router.add("PATCH", chat + "/channels/{id}", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = admin_channel(app, ctx, req.params["id"]);
    if (body.contains("topic")) c.topic = opt_str(body, "topic");
    announce_channels(app, ctx.ws.id, c.member_ids);
    return data_response(channel_json(app, c, ctx.user.id));
  });

  auto archive = [&app](Request& req, bool on) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    set_channel_archived(app, ctx.ws, ctx.user.id, req.params["id"], on);
    return data_response(nullptr);
  };
  app.router.add("POST", chat + "/channels/{id}/archive",
                 [archive](Request& r) { return archive(r, true); });
  app.router.add("POST", chat + "/channels/{id}/unarchive",
                 [archive](Request& r) { return archive(r, false); });

  app.router.add("POST", chat + "/channels/{id}/join", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (c.archived) fail(403, "That channel is archived.", "ARCHIVED");
    app.store.add_member(c, ctx.user.id);
    announce_channels(app, ctx.ws.id, {ctx.user.id});
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/channels/{id}/leave", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    auto mem = c.members.find(ctx.user.id);
    if (mem == c.members.end()) return data_response(nullptr);
    if (c.is_default) fail(409, "Everybody stays in the default channel.", "DEFAULT_CHANNEL");
    if (mem->second.role == "admin") {
      int admins = 0;
      for (auto& [uid, m] : c.members) admins += m.role == "admin";
      auto heir = opt_str(body, "admin");
      if (heir && c.members.count(*heir) && *heir != ctx.user.id)
        c.members[*heir].role = "admin";
      else if (admins == 1 && c.members.size() > 1)
        fail(409, "Name another admin before you leave.", "LAST_ADMIN");
    }
    app.store.remove_member(c, ctx.user.id);
    announce_channels(app, ctx.ws.id, {ctx.user.id});
    return data_response(nullptr);
  });

  app.router.add("GET", chat + "/channels/{id}/members", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    auto q = req.q("q");
    json all = json::array();
    for (const auto& uid : c.member_ids) {
      const User* u = app.store.user(uid);
      if (!u || (q && !contains_ci(u->name, *q))) continue;
      json p = person_json(app, ctx.ws, uid);
      p["channelRole"] = c.members.at(uid).role;
      all.push_back(p);
    }
    return data_response(list_page(all, req, 50, true));
  });

  app.router.add("POST", chat + "/channels/{id}/members", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    std::vector<std::string> added;
    for (const auto& m : body.at("userIds")) {
      std::string uid = m.get<std::string>();
      if (!ctx.ws.members.count(uid)) bad_request("That person is not in this workspace.");
      if (!app.store.is_member(c, uid)) {
        app.store.add_member(c, uid);
        added.push_back(uid);
      }
    }
    announce_channels(app, ctx.ws.id, c.member_ids);
    return data_response(nullptr);
  });

  app.router.add("PATCH", chat + "/channels/{id}/members/{user}", [&app](Request& req) {
    json body = req.body_json();
    std::string role = str_field(body, "role");
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    set_channel_role(app, ctx.ws, ctx.user.id, req.params["id"], req.params["user"], role);
    return data_response(nullptr);
  });

  app.router.add("DELETE", chat + "/channels/{id}/members/{user}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = admin_channel(app, ctx, req.params["id"]);
    std::string uid = req.params["user"];
    std::vector<std::string> told = c.member_ids;
    app.store.remove_member(c, uid);
    announce_channels(app, ctx.ws.id, told);
    return data_response(nullptr);
  });

  app.router.add("PATCH", chat + "/channels/{id}/notifications", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    auto mem = c.members.find(ctx.user.id);
    if (mem == c.members.end()) forbidden("Join the conversation first.");
    if (body.contains("muted")) mem->second.muted = body["muted"].get<bool>();
    if (auto notify = opt_str(body, "notify")) {
      if (*notify != "default" && *notify != "all" && *notify != "mentions" && *notify != "nothing")
        bad_request("That notification setting does not exist.");
      mem->second.notify = *notify;
    }
    announce_channels(app, ctx.ws.id, {ctx.user.id});
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/dms", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    std::set<std::string> members{ctx.user.id};
    for (const auto& m : body.at("userIds")) {
      std::string uid = m.get<std::string>();
      if (!ctx.ws.members.count(uid)) bad_request("That person is not in this workspace.");
      members.insert(uid);
    }
    if (members.size() > 9) bad_request("Group messages hold up to 9 people.");
    for (const auto& cid : ctx.ws.channel_ids) {
      Channel& c = app.store.channels[cid];
      if (c.kind != "dm") continue;
      std::set<std::string> have(c.member_ids.begin(), c.member_ids.end());
      if (have == members) return data_response(channel_json(app, c, ctx.user.id));
    }
    Channel c;
    c.id = app.store.new_id("d");
    c.workspace_id = ctx.ws.id;
    c.kind = "dm";
    c.is_private = true;
    c.created_by = ctx.user.id;
    c.created_at = now_iso();
    app.store.add_member(c, ctx.user.id, "admin");
    for (const auto& uid : members) app.store.add_member(c, uid);
    ctx.ws.channel_ids.push_back(c.id);
    Channel& saved = app.store.channels[c.id] = c;
    announce_channels(app, ctx.ws.id, saved.member_ids);
    return data_response(channel_json(app, saved, ctx.user.id));
  });
}

}  // namespace devserver
