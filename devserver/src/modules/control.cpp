// The control interface for tests: act as another user, script faults, read
// the request log, reset. Loopback only (checked in App::dispatch).
#include "../app.hpp"
#include "../util.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

std::string workspace_of(App& app, const json& body) {
  if (auto ws = opt_str(body, "workspaceId")) return *ws;
  if (app.store.workspace_order.empty()) not_found("There is no workspace.");
  return app.store.workspace_order.front();
}

}  // namespace

// Shared with the message and preference routes.
Message& post_message(App& app, Workspace& ws, const std::string& user_id, Message m);
json toggle_reaction(App& app, Message& m, const std::string& user_id, const std::string& emoji);
void edit_message(App& app, Message& m, const std::string& text);
void delete_message(App& app, Message& m);
json fill_history(App& app, Workspace& ws, const json& body);
void set_status(App& app, Workspace& ws, const std::string& user_id, const json& status_patch);
void set_channel_archived(App& app, Workspace& ws, const std::string& actor,
                          const std::string& channel_id, bool on);
void set_channel_role(App& app, Workspace& ws, const std::string& actor,
                      const std::string& channel_id, const std::string& user_id,
                      const std::string& role);
std::string book_velmo(App& app, Workspace& ws, const std::string& user_id, Channel& c,
                       const json& body);

void add_control_routes(App& app) {
  app.router.add("POST", "/_control/reset", [&app](Request& req) {
    json body = req.body_json();
    bool seeded = body.value("seed", app.config.seed);
    app.reset(seeded);
    return data_response({{"seeded", seeded}});
  });

  app.router.add("POST", "/_control/sign-in", [&app](Request& req) {
    json body = req.body_json();
    std::string email = str_field(body, "email");
    std::lock_guard lock(app.store.mutex);
    User& u = app.store.user_for_email(email);
    std::string token = random_token(32);
    app.store.sessions[token] = u.id;
    return data_response({{"token", token}, {"user", user_json(u)}});
  });

  app.router.add("GET", "/_control/faults",
                 [&app](Request&) { return data_response(app.faults.list()); });
  app.router.add("POST", "/_control/faults", [&app](Request& req) {
    int id = app.faults.add(Fault::from_json(req.body_json()));
    return data_response({{"id", id}});
  });
  app.router.add("DELETE", "/_control/faults", [&app](Request&) {
    app.faults.clear();
    return data_response(nullptr);
  });
  app.router.add("DELETE", "/_control/faults/{id}", [&app](Request& req) {
    int id = 0;
    try {
      id = std::stoi(req.params["id"]);
    } catch (...) {
      not_found();
    }
    if (!app.faults.remove(id)) not_found("No such fault.");
    return data_response(nullptr);
  });

  app.router.add("GET", "/_control/requests", [&app](Request& req) {
    return data_response(app.log.list(req.q("prefix").value_or("")));
  });
  app.router.add("DELETE", "/_control/requests", [&app](Request&) {
    app.log.clear();
    return data_response(nullptr);
  });

  app.router.add("POST", "/_control/release", [&app](Request& req) {
    json body = req.body_json();
    std::optional<std::string> package;
    if (auto path = opt_str(body, "package")) {
      package = read_file(*path);
      if (!package) bad_request("That package file cannot be read.");
    }
    bool tamper =
        body.contains("tamper") && body["tamper"].is_boolean() && body["tamper"].get<bool>();
    app.release.set_release(str_field(body, "version"), opt_str(body, "notes").value_or(""),
                            std::move(package), tamper);
    return data_response(app.release.latest(req.origin()));
  });

  app.router.add("POST", "/_control/uploads", [&app](Request& req) {
    json body = req.body_json();
    if (body.contains("partSize"))
      app.part_size = std::max<std::uint64_t>(1, body["partSize"].get<std::uint64_t>());
    if (body.contains("partThreshold"))
      app.part_threshold = body["partThreshold"].get<std::uint64_t>();
    return data_response(
        {{"partSize", app.part_size.load()}, {"partThreshold", app.part_threshold.load()}});
  });

  // The pending uploads, to see what the service holds of each.
  app.router.add("GET", "/_control/uploads", [&app](Request&) {
    std::lock_guard lock(app.store.mutex);
    json out = json::array();
    for (const auto& [token, u] : app.store.uploads) {
      std::uint64_t held = u.data.size();
      for (const auto& [n, bytes] : u.parts) held += bytes.size();
      out.push_back({{"token", token},
                     {"channelId", u.channel_id},
                     {"name", u.name},
                     {"size", u.size},
                     {"inParts", u.part_size > 0},
                     {"received", u.received},
                     {"partsStored", u.parts.size()},
                     {"bytesHeld", held}});
    }
    return data_response(out);
  });

  // The realtime sockets: list them with the pongs they sent, and drop, silence or push to one
  // user's sockets (in one workspace when the body names it).
  app.router.add("GET", "/_control/sockets", [&app](Request& req) {
    return data_response(app.hub.list(req.q("userId").value_or("")));
  });
  app.router.add("POST", "/_control/sockets/{action}", [&app](Request& req) {
    json body = req.body_json();
    std::string user = str_field(body, "userId");
    std::string ws = opt_str(body, "workspaceId").value_or("");
    std::string action = req.params["action"];
    int touched = 0;
    if (action == "drop") {
      touched = app.hub.drop_user(ws, user);
    } else if (action == "silence") {
      bool on = !body.contains("on") || !body["on"].is_boolean() || body["on"].get<bool>();
      touched = app.hub.silence_user(ws, user, on);
    } else if (action == "push") {
      touched = app.hub.push_to_user(ws, user, str_field(body, "text"));
    } else {
      not_found("Unknown action.");
    }
    return data_response({{"sockets", touched}});
  });

  // Another workspace: the first member owns it, everybody is in its "general" channel.
  app.router.add("POST", "/_control/workspaces", [&app](Request& req) {
    json body = req.body_json();
    std::string name = str_field(body, "name");
    std::vector<std::string> members;
    if (body.contains("members") && body["members"].is_array())
      for (const auto& m : body["members"])
        if (m.is_string()) members.push_back(m.get<std::string>());
    if (members.empty()) bad_request("Name at least one member.");
    std::lock_guard lock(app.store.mutex);
    for (const auto& m : members)
      if (!app.store.user(m)) not_found("No such user.");
    Workspace& ws = app.store.add_workspace(name, members.front());
    for (std::size_t i = 1; i < members.size(); ++i) app.store.join_workspace(ws, members[i]);
    return data_response(workspace_json(app.store, ws, members.front()));
  });

  // A long generated history before a conversation's own messages, and a read position in it.
  app.router.add("POST", "/_control/fill", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    Workspace* ws = app.store.workspace(workspace_of(app, body));
    if (!ws) not_found("There is no such workspace.");
    return data_response(fill_history(app, *ws, body));
  });

  // A large workspace for benchmarks: generated people and conversations.
  app.router.add("POST", "/_control/generate", [&app](Request& req) {
    json body = req.body_json();
    auto count = [&](const char* key, int fallback) {
      int n = body.contains(key) && body[key].is_number_integer() ? body[key].get<int>() : fallback;
      if (n < 0 || n > 20000) bad_request(std::string("\"") + key + "\" must be 0 to 20000.");
      return n;
    };
    int conversations = count("conversations", 300), people = count("people", 2000);
    std::lock_guard lock(app.store.mutex);
    if (!generate_workspace(app.store, workspace_of(app, body), conversations, people))
      not_found("No such workspace.");
    return data_response({{"conversations", conversations}, {"people", people}});
  });

  // A canned answer of the link-preview route for one URL (null forgets it).
  app.router.add("POST", "/_control/link-previews", [&app](Request& req) {
    json body = req.body_json();
    std::string url = str_field(body, "url");
    std::lock_guard lock(app.store.mutex);
    json preview = body.value("preview", json());
    if (preview.is_null())
      app.store.link_previews.erase(url);
    else if (preview.is_object())
      app.store.link_previews[url] = preview;
    else
      bad_request("\"preview\" must be an object or null.");
    return data_response(nullptr);
  });

  app.router.add("POST", "/_control/as/{user}/{action}", [&app](Request& req) {
    json body = req.body_json();
    std::string action = req.params["action"];
    std::lock_guard lock(app.store.mutex);
    User* u = app.store.user(req.params["user"]);
    if (!u) not_found("No such user.");
    Workspace* ws = app.store.workspace(workspace_of(app, body));
    if (!ws || !ws->members.count(u->id)) not_found("That user is not in that workspace.");
    if (action == "post") {
      Message m;
      m.channel_id = str_field(body, "channelId");
      Channel& c = visible_channel(app, *ws, m.channel_id, u->id);
      if (!app.store.is_member(c, u->id)) app.store.add_member(c, u->id);
      m.body = str_field(body, "body");
      m.thread_id = opt_str(body, "threadId").value_or("");
      Message& saved = post_message(app, *ws, u->id, std::move(m));
      return data_response(message_json(app, saved, u->id));
    }
    if (action == "velmo") {  // books a call as that user
      Channel& c = visible_channel(app, *ws, str_field(body, "channelId"), u->id);
      if (!app.store.is_member(c, u->id)) forbidden("Join the conversation first.");
      return data_response({{"meetLink", book_velmo(app, *ws, u->id, c, body)}});
    }
    if (action == "file") {
      auto bytes = unbase64(str_field(body, "bytes"));
      if (!bytes || bytes->empty()) bad_request("\"bytes\" must be the file in base64.");
      Message m;
      m.channel_id = str_field(body, "channelId");
      Channel& c = visible_channel(app, *ws, m.channel_id, u->id);
      if (!app.store.is_member(c, u->id)) app.store.add_member(c, u->id);
      m.thread_id = opt_str(body, "threadId").value_or("");
      if (auto text = opt_str(body, "body"); text && !text->empty()) m.body = *text;
      // The type is stored exactly as given, as a careless service would.
      m.file =
          StoredFile{str_field(body, "name"), body.value("contentType", "application/octet-stream"),
                     std::make_shared<const std::string>(std::move(*bytes))};
      Message& saved = post_message(app, *ws, u->id, std::move(m));
      return data_response(message_json(app, saved, u->id));
    }
    if (action == "vote") {
      Message& m = visible_message(app, *ws, str_field(body, "messageId"), u->id);
      if (!m.poll) bad_request("That message is not a poll.");
      if (m.poll->closed) fail(409, "That poll is closed.", "POLL_CLOSED");
      std::vector<std::string> chosen;
      for (const auto& o : body.value("optionIds", json::array()))
        chosen.push_back(o.get<std::string>());
      if (chosen.empty())
        m.poll->votes.erase(u->id);
      else
        m.poll->votes[u->id] = chosen;
      broadcast_updated(app, m);
      return data_response(message_json(app, m, u->id));
    }
    if (action == "react") {
      Message& m = visible_message(app, *ws, str_field(body, "messageId"), u->id);
      toggle_reaction(app, m, u->id, str_field(body, "emoji"));
      return data_response(message_json(app, m, u->id));
    }
    if (action == "edit") {
      Message& m = visible_message(app, *ws, str_field(body, "messageId"), u->id);
      if (m.deleted) not_found("That message was deleted.");
      if (m.sender_id != u->id) forbidden("Only the author can edit a message.");
      edit_message(app, m, str_field(body, "body"));
      return data_response(message_json(app, m, u->id));
    }
    if (action == "delete") {
      Message& m = visible_message(app, *ws, str_field(body, "messageId"), u->id);
      if (m.deleted) not_found("That message was deleted.");
      std::string role = ws->members[u->id].role;
      if (m.sender_id != u->id && role != "owner" && role != "admin")
        forbidden("Only the author or an admin can delete a message.");
      delete_message(app, m);
      return data_response(nullptr);
    }
    if (action == "typing") {
      Channel& c = visible_channel(app, *ws, str_field(body, "channelId"), u->id);
      app.hub.send_to_users(ws->id, c.member_ids,
                            {{"type", "chat.typing"},
                             {"channelId", c.id},
                             {"threadId", body.value("threadId", json())},
                             {"userId", u->id},
                             {"name", u->name}},
                            u->id);
      return data_response(nullptr);
    }
    if (action == "presence") {
      bool online = body.value("online", true);
      app.hub.send_to_users(ws->id, ws->member_ids,
                            {{"type", "chat.presence"}, {"userId", u->id}, {"online", online}},
                            u->id);
      return data_response(nullptr);
    }
    if (action == "status") {
      set_status(app, *ws, u->id, body);
      return data_response(person_json(app, *ws, u->id));
    }
    if (action == "role") {  // refused as the REST route refuses this user
      set_channel_role(app, *ws, u->id, str_field(body, "channelId"), str_field(body, "userId"),
                       str_field(body, "role"));
      return data_response(nullptr);
    }
    if (action == "archive") {
      set_channel_archived(app, *ws, u->id, str_field(body, "channelId"), body.value("on", true));
      return data_response(nullptr);
    }
    if (action == "remove") {  // takes the user out of the workspace
      ws->members.erase(u->id);
      std::erase(ws->member_ids, u->id);
      for (auto& cid : ws->channel_ids) app.store.remove_member(app.store.channels[cid], u->id);
      app.hub.send_to_user(ws->id, u->id, {{"type", "access"}, {"reason", "removed"}});
      app.hub.close_user(ws->id, u->id);
      return data_response(nullptr);
    }
    not_found("Unknown action.");
  });
}

}  // namespace devserver
