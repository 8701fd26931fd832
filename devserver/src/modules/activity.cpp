// Activity, scheduled messages, reminders and calls, plus the clock that
// sends due scheduled messages and due reminders.
#include "../app.hpp"
#include "../views.hpp"

#include <boost/asio/steady_timer.hpp>

namespace devserver {

Message& post_message(App& app, Workspace& ws, const std::string& user_id, Message m);
std::string book_velmo(App& app, Workspace& ws, const std::string& user_id, Channel& c,
                       const json& body);

namespace {

json scheduled_json(const Scheduled& s) {
  auto nul = [](const std::string& v) { return v.empty() ? json() : json(v); };
  return {{"id", s.id},           {"channelId", s.channel_id}, {"threadId", nul(s.thread_id)},
          {"body", s.body},       {"sendAt", s.send_at},       {"failedAt", nul(s.failed_at)},
          {"error", nul(s.error)}};
}

std::string time_field(const json& body, const char* key) {
  auto text = opt_str(body, key);
  auto t = text ? parse_iso(*text) : std::nullopt;
  if (!t) bad_request(std::string("\"") + key + "\" must be a time.");
  return iso_time(*t);
}

// The caller's own entry under `id`; someone else's is reported as missing.
template <class Entries>
typename Entries::iterator own_entry(Entries& entries, const std::string& id, const User& user,
                                     const char* missing) {
  auto it = entries.find(id);
  if (it == entries.end() || it->second.user_id != user.id) not_found(missing);
  return it;
}

// The address rule the service holds invitations to: something, "@", something,
// ".", and at least two characters after the last dot; no white space or "@".
bool is_invite_address(const std::string& a) {
  auto at = a.find('@');
  if (at == 0 || at == std::string::npos || a.find('@', at + 1) != std::string::npos) return false;
  for (char ch : a)
    if (std::isspace(static_cast<unsigned char>(ch))) return false;
  auto dot = a.rfind('.');
  return dot != std::string::npos && dot > at + 1 && a.size() - dot - 1 >= 2;
}

std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::string book_velmo(App& app, Workspace& ws, const std::string& user_id, Channel& c,
                       const json& body) {
  if (!body.is_object()) bad_request();
  json user_ids = body.value("userIds", json::array());
  json emails = body.value("emails", json::array());
  if (!user_ids.is_array() || !emails.is_array())
    bad_request("\"userIds\" and \"emails\" are lists.");
  for (const auto& id : user_ids)
    if (!id.is_string() || !ws.members.count(id.get<std::string>()))
      bad_request("Everyone invited must be in the workspace.");
  if (emails.size() > 20) bad_request("Invite at most 20 email addresses.");
  std::vector<std::string> wrong;
  for (const auto& e : emails)
    if (!e.is_string() || !is_invite_address(e.get<std::string>()))
      wrong.push_back(e.is_string() ? e.get<std::string>() : e.dump());
  if (wrong.size() == 1) bad_request("\"" + wrong[0] + "\" is not an email address.");
  if (wrong.size() > 1) {
    std::string list;
    for (const auto& w : wrong) list += (list.empty() ? "" : ", ") + ("\"" + w + "\"");
    bad_request(list + " are not email addresses.");
  }
  if (user_ids.empty() && emails.empty()) bad_request("Invite somebody.");
  std::string title = "Velmo";
  if (body.contains("title")) {
    if (!body["title"].is_string()) bad_request("\"title\" is a text.");
    title = body["title"].get<std::string>();
    if (code_points(title) > 120) bad_request("A title is at most 120 characters.");
  }
  int minutes = 30;
  if (body.contains("minutes")) {
    if (!body["minutes"].is_number_integer()) bad_request("\"minutes\" is a call length.");
    minutes = body["minutes"].get<int>();
    if (minutes != 15 && minutes != 30 && minutes != 45 && minutes != 60 && minutes != 90)
      bad_request("A call lasts 15, 30, 45, 60 or 90 minutes.");
  }
  TimePoint starts = Clock::now();
  bool scheduled = body.contains("startsAt") && !body["startsAt"].is_null();
  if (scheduled) {
    auto t = body["startsAt"].is_string() ? parse_iso(body["startsAt"].get<std::string>())
                                          : std::nullopt;
    if (!t) bad_request("\"startsAt\" must be a time.");
    if (*t + std::chrono::seconds(60) < Clock::now()) bad_request("That time has already passed.");
    starts = *t;
  }
  std::string link = "https://meet.example.invalid/" + to_lower(random_token(6));
  Message m;
  m.channel_id = c.id;
  m.kind = "call";
  m.payload = {{"title", title},
               {"startsAt", iso_time(starts)},
               {"endsAt", iso_time(starts + std::chrono::minutes(minutes))},
               {"minutes", minutes},
               {"scheduled", scheduled},
               {"meetLink", link},
               {"invitedUserIds", user_ids},
               {"invitedEmails", emails},
               {"guestCount", emails.size()}};
  post_message(app, ws, user_id, std::move(m));
  return link;
}

namespace {}  // namespace

json App::run_clock(const std::string& now) {
  json sent = json::array(), failed = json::array(), reminded = json::array();
  std::vector<std::string> due;
  for (auto& [id, s] : store.scheduled)
    if (s.failed_at.empty() && s.send_at <= now) due.push_back(id);
  std::sort(due.begin(), due.end(), [&](const auto& a, const auto& b) {
    return store.scheduled[a].send_at < store.scheduled[b].send_at;
  });
  for (const auto& id : due) {
    Scheduled s = store.scheduled[id];
    Workspace* ws = store.workspace(s.workspace_id);
    Channel* c = store.channel(s.channel_id);
    if (!ws || !c || !store.is_member(*c, s.user_id) || c->archived) {
      store.scheduled[id].failed_at = now;
      store.scheduled[id].error = "The conversation is no longer open to you.";
      failed.push_back(id);
    } else {
      Message m;
      m.channel_id = s.channel_id;
      m.thread_id = s.thread_id;
      m.body = s.body;
      try {
        sent.push_back(post_message(*this, *ws, s.user_id, std::move(m)).id);
        store.scheduled.erase(id);
      } catch (const ApiFailure& f) {
        store.scheduled[id].failed_at = now;
        store.scheduled[id].error = f.message;
        failed.push_back(id);
      }
    }
    hub.send_to_user(s.workspace_id, s.user_id, {{"type", "chat.scheduled"}});
  }
  std::vector<std::string> fired;
  for (auto& [id, r] : store.reminders) {
    if (r.remind_at > now) continue;
    if (Message* m = store.message(r.message_id))
      hub.send_to_user(
          r.workspace_id, r.user_id,
          {{"type", "chat.reminder"}, {"message", message_json(*this, *m, r.user_id)}});
    fired.push_back(id);
  }
  for (const auto& id : fired) {
    store.reminders.erase(id);
    reminded.push_back(id);
  }
  return {{"sent", sent}, {"failed", failed}, {"reminded", reminded}};
}

void App::tick() {
  {
    std::lock_guard lock(store.mutex);
    run_clock(now_iso());
    // Codes, tickets and abandoned uploads do not outlive their time.
    auto t = Clock::now();
    std::erase_if(store.codes, [&](const auto& e) { return e.second.expires < t; });
    std::erase_if(store.tickets, [&](const auto& e) { return e.second.expires < t; });
    std::erase_if(store.uploads,
                  [&](const auto& e) { return e.second.created + std::chrono::hours(2) < t; });
  }
  clock_->expires_after(std::chrono::seconds(1));
  clock_->async_wait([this](boost::system::error_code ec) {
    if (!ec) tick();
  });
}

void add_activity_routes(App& app) {
  const std::string chat = "/api/workspaces/{ws}/chat";

  app.router.add("GET", chat + "/activity", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    json all = json::array();
    for (auto it = app.store.activity.rbegin(); it != app.store.activity.rend(); ++it) {
      if (it->workspace_id != ctx.ws.id || it->user_id != ctx.user.id) continue;
      Message* m = app.store.message(it->message_id);
      if (!m || m->deleted) continue;
      json item{{"id", it->id},
                {"kind", it->kind},
                {"userId", it->actor_id},
                {"message", message_json(app, *m, ctx.user.id)},
                {"at", it->at}};
      if (!it->emoji.empty()) item["emoji"] = it->emoji;
      all.push_back(item);
    }
    return data_response(list_page(all, req, 30, false));
  });

  app.router.add("GET", chat + "/activity/unread", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    int count = 0;
    for (const auto& a : app.store.activity)
      if (a.workspace_id == ctx.ws.id && a.user_id == ctx.user.id && !a.seen) ++count;
    return data_response({{"count", std::min(count, 99)}, {"more", count > 99}});
  });

  app.router.add("POST", chat + "/activity/seen", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    for (auto& a : app.store.activity)
      if (a.workspace_id == ctx.ws.id && a.user_id == ctx.user.id) a.seen = true;
    return data_response(nullptr);
  });

  app.router.add("GET", chat + "/scheduled", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    std::vector<const Scheduled*> mine;
    for (const auto& [id, s] : app.store.scheduled)
      if (s.workspace_id == ctx.ws.id && s.user_id == ctx.user.id) mine.push_back(&s);
    std::sort(mine.begin(), mine.end(), [](auto* a, auto* b) { return a->send_at < b->send_at; });
    json out = json::array();
    for (auto* s : mine) out.push_back(scheduled_json(*s));
    return data_response(out);
  });

  app.router.add("POST", chat + "/channels/{id}/scheduled", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    Scheduled s;
    s.id = app.store.new_id("s");
    s.workspace_id = ctx.ws.id;
    s.user_id = ctx.user.id;
    s.channel_id = c.id;
    s.thread_id = opt_str(body, "threadId").value_or("");
    s.body = str_field(body, "body");
    s.send_at = time_field(body, "sendAt");
    if (s.send_at <= now_iso()) bad_request("Pick a time in the future.");
    app.store.scheduled[s.id] = s;
    app.hub.send_to_user(ctx.ws.id, ctx.user.id, {{"type", "chat.scheduled"}});
    return data_response(scheduled_json(s));
  });

  app.router.add("PATCH", chat + "/scheduled/{id}", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto it = own_entry(app.store.scheduled, req.params["id"], ctx.user,
                        "That scheduled message does not exist.");
    if (auto b = opt_str(body, "body")) it->second.body = *b;
    if (body.contains("sendAt")) {
      it->second.send_at = time_field(body, "sendAt");
      it->second.failed_at.clear();
      it->second.error.clear();
    }
    app.hub.send_to_user(ctx.ws.id, ctx.user.id, {{"type", "chat.scheduled"}});
    return data_response(scheduled_json(it->second));
  });

  app.router.add("DELETE", chat + "/scheduled/{id}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto it = own_entry(app.store.scheduled, req.params["id"], ctx.user,
                        "That scheduled message does not exist.");
    app.store.scheduled.erase(it);
    app.hub.send_to_user(ctx.ws.id, ctx.user.id, {{"type", "chat.scheduled"}});
    return data_response(nullptr);
  });

  app.router.add("POST", chat + "/messages/{id}/reminder", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Message& m = visible_message(app, ctx.ws, req.params["id"], ctx.user.id);
    Reminder r{app.store.new_id("r"), ctx.ws.id, ctx.user.id, m.id, time_field(body, "at")};
    app.store.reminders[r.id] = r;
    return data_response({{"id", r.id}, {"remindAt", r.remind_at}});
  });

  app.router.add("GET", chat + "/reminders", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    std::vector<const Reminder*> mine;
    for (const auto& [id, r] : app.store.reminders)
      if (r.workspace_id == ctx.ws.id && r.user_id == ctx.user.id) mine.push_back(&r);
    std::sort(mine.begin(), mine.end(),
              [](auto* a, auto* b) { return a->remind_at < b->remind_at; });
    json out = json::array();
    for (auto* r : mine)
      if (Message* m = app.store.message(r->message_id))
        out.push_back({{"id", r->id},
                       {"remindAt", r->remind_at},
                       {"message", message_json(app, *m, ctx.user.id)}});
    return data_response(out);
  });

  app.router.add("DELETE", chat + "/reminders/{id}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto it =
        own_entry(app.store.reminders, req.params["id"], ctx.user, "That reminder does not exist.");
    app.store.reminders.erase(it);
    return data_response(nullptr);
  });

  // The clock's work as if it were `at` (default now), for tests that cannot wait.
  app.router.add("POST", "/_control/tick", [&app](Request& req) {
    json body = req.raw.body().empty() ? json::object() : req.body_json();
    std::lock_guard lock(app.store.mutex);
    std::string at = body.is_object() && body.contains("at") ? time_field(body, "at") : now_iso();
    return data_response(app.run_clock(at));
  });

  app.router.add("GET", chat + "/velmo/calendar", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    chat_context(app, req);
    return data_response({{"connected", true}});
  });

  app.router.add("POST", chat + "/channels/{id}/velmo", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    return data_response({{"meetLink", book_velmo(app, ctx.ws, ctx.user.id, c, body)}});
  });
}

}  // namespace devserver
