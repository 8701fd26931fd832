// People of a workspace: pages, lookups by id, one person's profile.
#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

void add_people_routes(App& app) {
  const std::string chat = "/api/workspaces/{ws}/chat";

  app.router.add("GET", chat + "/people", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    auto q = req.q("q");
    auto ids = req.q("ids");
    std::vector<std::string> wanted;
    if (ids) {
      std::size_t pos = 0;
      while (pos <= ids->size()) {
        auto comma = ids->find(',', pos);
        if (comma == std::string::npos) comma = ids->size();
        if (comma > pos) wanted.push_back(ids->substr(pos, comma - pos));
        pos = comma + 1;
      }
    }
    std::vector<std::pair<std::string, std::string>> by_name;  // lower-case name, user id
    by_name.reserve(ctx.ws.member_ids.size());
    for (const auto& uid : ctx.ws.member_ids)
      by_name.emplace_back(to_lower(app.store.users[uid].name), uid);
    std::stable_sort(by_name.begin(), by_name.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> kept;
    for (const auto& [name, uid] : by_name) {
      const User* u = app.store.user(uid);
      if (!u) continue;
      if (ids && std::find(wanted.begin(), wanted.end(), uid) == wanted.end()) continue;
      if (q && !contains_ci(u->name, *q)) continue;
      kept.push_back(uid);
    }
    auto as_json = [&](std::size_t first, std::size_t end) {
      json out = json::array();
      for (std::size_t i = first; i < end; ++i) out.push_back(person_json(app, ctx.ws, kept[i]));
      return out;
    };
    if (!q && !ids && !req.q("limit") && !req.q("cursor"))
      return data_response(as_json(0, kept.size()));
    // A look-up by ids answers every id it names, whatever the limit.
    if (ids && !q)
      return data_response(
          {{"items", as_json(0, kept.size())}, {"nextCursor", nullptr}, {"total", kept.size()}});
    // Only the page's own people are written out.
    PageWindow w = page_window(kept.size(), req, 50);
    return data_response(window_page(w, as_json(w.first, w.end), true));
  });

  app.router.add("GET", chat + "/people/{user}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    std::string uid = req.params["user"];
    if (!ctx.ws.members.count(uid)) not_found("That person is not in this workspace.");
    const User& u = app.store.users[uid];
    const Profile& p = app.store.profiles[uid];
    json j = person_json(app, ctx.ws, uid);
    auto nul = [](const std::string& v) { return v.empty() ? json() : json(v); };
    std::string location = p.location_city;
    if (!p.location_country.empty())
      location += (location.empty() ? "" : ", ") + p.location_country;
    j["designation"] = nul(p.designation);
    j["headline"] = nul(p.headline);
    j["pronouns"] = nul(p.pronouns);
    j["email"] = u.email;
    j["phone"] = p.show_phone || uid == ctx.user.id ? nul(p.phone) : json();
    j["location"] = nul(location);
    j["bio"] = nul(p.bio);
    return data_response(j);
  });
}

}  // namespace devserver
