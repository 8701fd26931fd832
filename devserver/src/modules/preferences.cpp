// Preferences: the record, merging patches, pause and focus; status changes
// go out to everybody as chat.status.
#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

void set_status(App& app, Workspace& ws, const std::string& user_id, const json& patch) {
  Preferences& p = app.store.prefs(ws.id, user_id);
  json& st = p.prefs["status"];
  if (patch.contains("away")) st["away"] = patch["away"].get<bool>();
  if (patch.contains("custom")) {
    const json& c = patch["custom"];
    st["emoji"] = c.is_object() ? c.value("emoji", json()) : json();
    st["text"] = c.is_object() ? c.value("text", "") : "";
    st["until"] = c.is_object() ? c.value("until", json()) : json();
  }
  for (const char* k : {"emoji", "text", "until"})
    if (patch.contains(k)) st[k] = patch[k];
  json person = person_json(app, ws, user_id);
  if (patch.contains("status")) person["status"] = patch["status"];
  app.hub.send_to_users(ws.id, ws.member_ids,
                        {{"type", "chat.status"},
                         {"userId", user_id},
                         {"status", person["status"]},
                         {"custom", person["custom"]},
                         {"away", person["away"]}});
}

namespace {

void announce_status(App& app, Workspace& ws, const std::string& user_id) {
  json person = person_json(app, ws, user_id);
  app.hub.send_to_users(ws.id, ws.member_ids,
                        {{"type", "chat.status"},
                         {"userId", user_id},
                         {"status", person["status"]},
                         {"custom", person["custom"]},
                         {"away", person["away"]}});
}

std::string minutes_from_now(const json& minutes) {
  if (!minutes.is_number() || minutes.get<double>() <= 0 || minutes.get<double>() > 60 * 24 * 30)
    bad_request("\"minutes\" must be a number of minutes.");
  return iso_time(Clock::now() +
                  std::chrono::seconds(static_cast<long long>(minutes.get<double>() * 60)));
}

}  // namespace

void add_preference_routes(App& app) {
  const std::string chat = "/api/workspaces/{ws}/chat";

  app.router.add("GET", chat + "/preferences", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    return data_response(preferences_json(app, ctx.ws, ctx.user.id));
  });

  app.router.add("PATCH", chat + "/preferences", [&app](Request& req) {
    json body = req.body_json();
    if (!body.is_object()) bad_request("Preferences change by {section: {field: value}}.");
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Preferences& p = app.store.prefs(ctx.ws.id, ctx.user.id);
    if (body.contains("status") && body["status"].is_object() && body["status"].contains("text") &&
        body["status"]["text"].is_string() &&
        body["status"]["text"].get<std::string>().size() > 400)
      bad_request("Statuses up to 100 characters.");
    merge_preferences(p.prefs, body);
    if (body.contains("status")) announce_status(app, ctx.ws, ctx.user.id);
    return data_response(preferences_json(app, ctx.ws, ctx.user.id));
  });

  app.router.add("POST", chat + "/preferences/pause", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Preferences& p = app.store.prefs(ctx.ws.id, ctx.user.id);
    if (body.contains("minutes"))
      p.paused_until = minutes_from_now(body["minutes"]);
    else if (auto until = opt_str(body, "until")) {
      auto t = parse_iso(*until);
      if (!t) bad_request("\"until\" must be a time.");
      p.paused_until = iso_time(*t);
    } else
      p.paused_until.clear();
    announce_status(app, ctx.ws, ctx.user.id);
    return data_response(preferences_json(app, ctx.ws, ctx.user.id));
  });

  app.router.add("POST", chat + "/preferences/focus", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Preferences& p = app.store.prefs(ctx.ws.id, ctx.user.id);
    if (body.contains("minutes") && !body["minutes"].is_null())
      p.focus_until = minutes_from_now(body["minutes"]);
    else
      p.focus_until.clear();
    announce_status(app, ctx.ws, ctx.user.id);
    return data_response(preferences_json(app, ctx.ws, ctx.user.id));
  });
}

}  // namespace devserver
