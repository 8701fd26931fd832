// The account: workspaces, the user's own profile, picture and phone setting.
#include "../app.hpp"
#include "../content_types.hpp"
#include "../views.hpp"

namespace devserver {

HttpResponse serve_stored_file(const StoredFile& f, const Request& req);

namespace {

constexpr std::size_t kMaxPhoto = 10485760;

// The part named "file" of a multipart/form-data body.
std::optional<StoredFile> form_file(const Request& req) {
  std::string type = req.header(http::field::content_type);
  auto b = type.find("boundary=");
  if (type.rfind("multipart/form-data", 0) != 0 || b == std::string::npos) return std::nullopt;
  std::string boundary = type.substr(b + 9);
  if (auto semi = boundary.find(';'); semi != std::string::npos) boundary.resize(semi);
  if (boundary.size() > 1 && boundary.front() == '"')
    boundary = boundary.substr(1, boundary.size() - 2);
  const std::string& body = req.raw.body();
  std::string delim = "--" + boundary;
  std::size_t pos = body.find(delim);
  while (pos != std::string::npos) {
    std::size_t head_start = pos + delim.size();
    if (body.compare(head_start, 2, "--") == 0) break;
    head_start += 2;  // CRLF
    std::size_t head_end = body.find("\r\n\r\n", head_start);
    if (head_end == std::string::npos) break;
    std::string head = body.substr(head_start, head_end - head_start);
    std::size_t data_start = head_end + 4;
    std::size_t next = body.find("\r\n" + delim, data_start);
    if (next == std::string::npos) break;
    std::string lower = to_lower(head);
    if (lower.find("name=\"file\"") != std::string::npos) {
      StoredFile f;
      f.name = "photo";
      f.content_type = "application/octet-stream";
      auto ct = lower.find("content-type:");
      if (ct != std::string::npos) {
        std::size_t end = head.find("\r\n", ct);
        std::string value =
            head.substr(ct + 13, end == std::string::npos ? std::string::npos : end - ct - 13);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        f.content_type = value;
      }
      f.bytes = std::make_shared<const std::string>(body.substr(data_start, next - data_start));
      return f;
    }
    pos = next + 2;
  }
  return std::nullopt;
}

void set_text(const json& body, const char* key, std::string& field, std::size_t max) {
  if (!body.contains(key)) return;
  if (body[key].is_null()) {
    field.clear();
    return;
  }
  std::string v = body[key].get<std::string>();
  if (v.size() > max * 4) bad_request(std::string("\"") + key + "\" is too long.");
  field = v;
}

}  // namespace

void add_account_routes(App& app) {
  app.router.add("GET", "/api/workspaces", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    json out = json::array();
    for (const auto& id : app.store.workspace_order) {
      const Workspace& ws = app.store.workspaces[id];
      if (ws.members.count(u.id)) out.push_back(workspace_json(app.store, ws, u.id));
    }
    return data_response(out);
  });

  app.router.add("GET", "/api/me/profile", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    return data_response(profile_json(app, app.require_user(req)));
  });

  app.router.add("PATCH", "/api/me/profile", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    Profile& p = app.store.profiles[u.id];
    if (body.contains("name")) {
      std::string name = str_field(body, "name");
      if (name.size() < 2 || name.size() > 320) bad_request("Names are 2 to 80 characters.");
      u.name = name;
    }
    set_text(body, "designation", p.designation, 80);
    set_text(body, "pronouns", p.pronouns, 24);
    set_text(body, "phone", p.phone, 32);
    set_text(body, "locationCity", p.location_city, 120);
    set_text(body, "locationCountry", p.location_country, 120);
    if (body.contains("timezone")) p.timezone = opt_str(body, "timezone");
    return data_response(profile_json(app, u));
  });

  app.router.add("POST", "/api/me/avatar", [&app](Request& req) {
    auto file = form_file(req);
    if (!file || file->bytes->empty()) bad_request("Send the picture in the form field \"file\".");
    if (file->bytes->size() > kMaxPhoto) fail(413, "Pictures up to 10 MB.", "TOO_LARGE");
    if (file->content_type.rfind("image/", 0) != 0) fail(415, "Not a picture.", "NOT_A_PICTURE");
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    app.store.avatars[u.id] = *file;
    // Served from the https listener: the page shows https pictures only.
    std::uint16_t tls = app.https_port.load();
    std::string origin = tls ? "https://127.0.0.1:" + std::to_string(tls) : req.origin();
    std::string url = origin + "/api/avatars/" + u.id + "?v=" + std::to_string(app.store.next_id++);
    app.store.profiles[u.id].image = url;
    return data_response({{"image", url}});
  });

  app.router.add("DELETE", "/api/me/avatar", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    app.store.avatars.erase(u.id);
    app.store.profiles[u.id].image.reset();
    return data_response(nullptr);
  });

  // Pictures are public, like a CDN's, so image elements can show them.
  app.router.add("GET", "/api/avatars/{user}", [&app](Request& req) {
    std::optional<StoredFile> f;
    {
      std::lock_guard lock(app.store.mutex);
      auto it = app.store.avatars.find(req.params["user"]);
      if (it == app.store.avatars.end()) not_found("No picture.");
      f = it->second;
    }
    return serve_stored_file(*f, req);
  });

  app.router.add("GET", "/api/me/public-profile", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    return data_response({{"showPhone", app.store.profiles[u.id].show_phone}});
  });

  app.router.add("PATCH", "/api/me/public-profile", [&app](Request& req) {
    json body = req.body_json();
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    if (body.contains("showPhone"))
      app.store.profiles[u.id].show_phone = body["showPhone"].get<bool>();
    return data_response({{"showPhone", app.store.profiles[u.id].show_phone}});
  });
}

}  // namespace devserver
