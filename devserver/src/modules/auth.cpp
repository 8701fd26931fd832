// Sign-in through the site page, the PKCE token exchange, session and sign-out.
#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

constexpr auto kCodeLifetime = std::chrono::minutes(5);

bool is_sign_in_value(const std::string& v) {
  if (v.empty() || v.size() > 200) return false;
  for (char c : v)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_'))
      return false;
  return true;
}

bool is_challenge(const std::string& v) {
  return v.size() == 43 && is_sign_in_value(v);
}

// RFC 7636: 43 to 128 characters of the unreserved set.
bool is_verifier(const std::string& v) {
  if (v.size() < 43 || v.size() > 128) return false;
  for (char c : v)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.' || c == '_' || c == '~'))
      return false;
  return true;
}

bool plausible_email(const std::string& e) {
  auto at = e.find('@');
  if (at == std::string::npos || at == 0 || e.size() > 254) return false;
  std::string domain = e.substr(at + 1);
  if (domain.find('.') == std::string::npos || domain[0] == '.' || e.back() == '.' ||
      domain.find('@') != std::string::npos)
    return false;
  for (unsigned char c : e)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

struct PageParams {
  std::string challenge, state, port, app, email;
};

std::optional<PageParams> page_params(const std::map<std::string, std::string>& q) {
  auto get = [&](const char* k) {
    auto it = q.find(k);
    return it == q.end() ? std::string() : it->second;
  };
  PageParams p{get("challenge"), get("state"), get("port"), get("app"), get("email")};
  if (!is_challenge(p.challenge) || !is_sign_in_value(p.state)) return std::nullopt;
  if (p.port.empty() || p.port.size() > 5 ||
      p.port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int port = std::stoi(p.port);
  if (port < 1 || port > 65535) return std::nullopt;
  return p;
}

HttpResponse page(int status, const std::string& title, const std::string& inner) {
  std::string html =
      "<!doctype html><meta charset=\"utf-8\"><title>" + html_escape(title) +
      " · Torvane</title><style>body{font:15px/1.5 system-ui,sans-serif;background:#17181c;"
      "color:#f1f2f4;display:grid;place-items:center;min-height:100vh;margin:0}main{max-width:"
      "380px;padding:28px;border:1px solid #2e3138}input,button{font:inherit;padding:6px 10px;"
      "margin-top:8px;width:100%;box-sizing:border-box}</style><main><h1>" +
      html_escape(title) + "</h1>" + inner + "</main>";
  return text_response(status, html, "text/html; charset=utf-8");
}

HttpResponse redirect_with_code(App& app, const PageParams& p, const std::string& email) {
  std::string code;
  {
    std::lock_guard lock(app.store.mutex);
    User& u = app.store.user_for_email(email);
    // A new address with no workspace gets one of its own, or joins the demo one.
    bool in_any = false;
    for (auto& [id, ws] : app.store.workspaces) in_any = in_any || ws.members.count(u.id);
    if (!in_any) {
      if (!app.store.workspace_order.empty())
        app.store.join_workspace(app.store.workspaces[app.store.workspace_order.front()], u.id);
      else
        app.store.add_workspace(u.name + "'s workspace", u.id);
    }
    code = random_token(32);
    app.store.codes[code] = {u.id, p.challenge, Clock::now() + kCodeLifetime};
  }
  HttpResponse res = text_response(303, "", "text/plain");
  res.set(http::field::location,
          "http://127.0.0.1:" + p.port + "/callback?code=" + code + "&state=" + p.state);
  return res;
}

HttpResponse sign_in_form(const PageParams& p, const std::string& note) {
  auto hidden = [](const char* n, const std::string& v) {
    return std::string("<input type=\"hidden\" name=\"") + n + "\" value=\"" + html_escape(v) +
           "\">";
  };
  std::string inner =
      "<p>Sign in to Brask Velmo.</p>" +
      (note.empty() ? "" : "<p role=\"alert\">" + html_escape(note) + "</p>") +
      "<form method=\"post\" action=\"/desktop-auth\">" + hidden("challenge", p.challenge) +
      hidden("state", p.state) + hidden("port", p.port) + hidden("app", p.app) +
      "<label>Email<input name=\"email\" type=\"email\" value=\"" + html_escape(p.email) +
      "\" autofocus></label><button type=\"submit\">Continue</button></form>";
  return page(200, "Sign in", inner);
}

}  // namespace

void add_auth_routes(App& app) {
  app.router.add("GET", "/desktop-auth", [&app](Request& req) {
    auto p = page_params(req.query);
    if (!p)
      return page(400, "That sign-in link is broken",
                  "<p>Go back to Brask Velmo and start again.</p>");
    if (!app.config.auto_sign_in.empty())
      return redirect_with_code(app, *p, app.config.auto_sign_in);
    return sign_in_form(*p, "");
  });

  app.router.add("POST", "/desktop-auth", [&app](Request& req) {
    auto form = parse_query(req.raw.body());
    auto p = page_params(form);
    if (!p)
      return page(400, "That sign-in link is broken",
                  "<p>Go back to Brask Velmo and start again.</p>");
    std::string email = form["email"];
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back())))
      email.pop_back();
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front())))
      email.erase(0, 1);
    if (!plausible_email(email)) {
      p->email = email;
      return sign_in_form(*p, "Enter your email address.");
    }
    return redirect_with_code(app, *p, email);
  });

  app.router.add("POST", "/api/desktop/token", [&app](Request& req) {
    json body = req.body_json();
    std::string code = str_field(body, "code");
    std::string verifier = str_field(body, "verifier");
    std::lock_guard lock(app.store.mutex);
    auto it = app.store.codes.find(code);
    if (it == app.store.codes.end()) fail(400, "That sign-in expired. Try again.", "INVALID_CODE");
    SignInCode entry = it->second;
    app.store.codes.erase(it);  // a code is spent by its first exchange, right or wrong
    if (entry.expires < Clock::now()) fail(400, "That sign-in expired. Try again.", "INVALID_CODE");
    if (!is_verifier(verifier) || !same_secret(base64url(sha256(verifier)), entry.challenge))
      fail(400, "That sign-in could not be verified. Try again.", "INVALID_VERIFIER");
    User* u = app.store.user(entry.user_id);
    if (!u) fail(400, "That sign-in expired. Try again.", "INVALID_CODE");
    std::string token = random_token(32);
    app.store.sessions[token] = u->id;
    return data_response({{"token", token}, {"user", user_json(*u)}});
  });

  // Answered without the envelope: the host reads "user" at the top level.
  app.router.add("GET", "/api/auth/get-session", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    User& u = app.require_user(req);
    return text_response(200, json{{"user", user_json(u)}, {"session", {{"userId", u.id}}}}.dump(),
                         "application/json; charset=utf-8");
  });

  app.router.add("POST", "/api/auth/sign-out", [&app](Request& req) {
    std::string auth = req.header(http::field::authorization);
    std::lock_guard lock(app.store.mutex);
    if (auth.rfind("Bearer ", 0) == 0) app.store.sessions.erase(auth.substr(7));
    return data_response({{"success", true}});
  });
}

}  // namespace devserver
