#include "plugins.hpp"

#include <glib.h>

#include "commands/media/scheme.hpp"
#include "context/app_context.hpp"

namespace velmo {

// The opener's scope: mailto:*, tel:*, http://* and https://*. The URL must
// parse as an absolute URL; its scheme is matched without regard to case.
bool opener_url_allowed(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  std::string scheme = g_uri_get_scheme(uri);
  bool has_host = g_uri_get_host(uri) != nullptr;
  g_uri_unref(uri);
  for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme != "http" && scheme != "https") return false;
  // "http://" exactly: an authority must follow the scheme.
  return has_host && url.substr(scheme.size(), 3) == "://";
}

#ifdef VELMO_TEST_BUILD
namespace {
bool automation = false;
}

void set_automation(bool on) {
  automation = on;
}
#endif

bool plugin_handler(App& app, const Invocation& inv, Responder& respond) {
  const std::string& name = inv.name;
#ifdef VELMO_TEST_BUILD
  if (automation && name == "plugin:automation|emit") {
    // WebDriver runs only: lets a test send an event through the host.
    app.emit(inv.args.value("event", ""), inv.args.value("payload", Json()));
    respond(Reply::null());
    return true;
  }
  if (automation && name == "plugin:automation|fail") {
    // WebDriver runs only: a failure whose body is exactly the text given,
    // so a test can show the page's bridge what no command answers.
    respond(Reply::failure_written(inv.args.value("body", "")));
    return true;
  }
#endif
  if (name == "plugin:app|version") {
    respond(Reply::of(app.context().version.to_string()));
  } else if (name == "plugin:app|name") {
    respond(Reply::of(app.context().package.product_name));
  } else if (name == "plugin:opener|open_url") {
    std::string url;
    try {
      url = args::text(inv, "url");
    } catch (const ArgError& e) {
      respond(Reply::failure(e.what()));
      return true;
    }
    if (!opener_url_allowed(url)) {
      respond(Reply::failure("Not allowed to open url " + url));
      return true;
    }
    app.desktop().open_uri(url, [respond](Failure error) {
      respond(error ? Reply::failure(*error) : Reply::null());
    });
  } else {
    return false;
  }
  return true;
}

std::map<std::string, SchemeHandler> extra_schemes() {
  return {{"bvfile", media_scheme_handler}};
}

}  // namespace velmo
