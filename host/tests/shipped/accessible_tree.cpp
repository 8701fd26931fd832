// AT-SPI over plain D-Bus calls: the tree is read with blocking calls on a
// connection of its own that takes no signals, so nothing the programs
// announce meanwhile runs inside a read.
#include "accessible_tree.hpp"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace velmo::session {
namespace {

// A walk reads no more elements than this: a runaway tree ends the walk.
constexpr int kMostElements = 20000;
// The longest a program may take over one answer.
constexpr int kCallMs = 5000;

constexpr char kAccessible[] = "org.a11y.atspi.Accessible";

// An element on the bus: the program's connection and the object's path.
using Ref = std::pair<std::string, std::string>;

// A connection to the session's accessibility bus for one reading.
class Reader {
 public:
  Reader() {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"))
      bus_ = g_dbus_connection_new_for_address_sync(
          address,
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
  }
  ~Reader() {
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The answer of one call, or nothing when it failed.
  GVariant* call(const Ref& at, const char* interface, const char* method, GVariant* args,
                 const char* answer_type) {
    if (!bus_) {
      if (args) g_variant_unref(g_variant_ref_sink(args));
      return nullptr;
    }
    return g_dbus_connection_call_sync(bus_, at.first.c_str(), at.second.c_str(), interface, method,
                                       args, G_VARIANT_TYPE(answer_type), G_DBUS_CALL_FLAGS_NONE,
                                       kCallMs, nullptr, nullptr);
  }

  // A property of the element's Accessible interface, or nothing.
  GVariant* property(const Ref& at, const char* name) {
    GVariant* answer = call(at, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", kAccessible, name), "(v)");
    if (!answer) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(answer, "(v)", &value);
    g_variant_unref(answer);
    return value;
  }

  // One at a time, as screen readers ask: that is how an element that
  // embeds another program's tree (the web view's page) hands it over.
  std::vector<Ref> children(const Ref& at) {
    std::vector<Ref> out;
    GVariant* count = property(at, "ChildCount");
    if (!count) return out;
    const gint32 n =
        g_variant_is_of_type(count, G_VARIANT_TYPE_INT32) ? g_variant_get_int32(count) : 0;
    g_variant_unref(count);
    for (gint32 i = 0; i < n; ++i) {
      GVariant* child = call(at, kAccessible, "GetChildAtIndex", g_variant_new("(i)", i), "((so))");
      if (!child) continue;
      const char *name, *path;
      g_variant_get(child, "((&s&o))", &name, &path);
      out.emplace_back(name, path);
      g_variant_unref(child);
    }
    return out;
  }

  Element element(const Ref& at) {
    Element e;
    e.role = role_of(at);
    if (GVariant* name = property(at, "Name")) {
      if (g_variant_is_of_type(name, G_VARIANT_TYPE_STRING))
        e.name = g_variant_get_string(name, nullptr);
      g_variant_unref(name);
    }
    return e;
  }

  // By the protocol's role number, which every program answers (the web
  // view's page answers no role name), named as screen readers name it.
  std::string role_of(const Ref& at) {
    GVariant* answer = call(at, kAccessible, "GetRole", nullptr, "(u)");
    if (!answer) return {};
    guint32 role = 0;
    g_variant_get(answer, "(u)", &role);
    g_variant_unref(answer);
    static const std::map<guint32, std::string> kNames = {
        {23, "frame"},        {27, "image"},     {43, "push button"}, {75, "application"},
        {79, "entry"},        {83, "heading"},   {87, "form"},        {88, "link"},
        {95, "document web"}, {110, "landmark"},
    };
    auto known = kNames.find(role);
    return known != kNames.end() ? known->second : "role " + std::to_string(role);
  }

  // The program's application on the bus.
  std::optional<Ref> application_of(pid_t pid) {
    for (const Ref& app :
         children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"})) {
      GVariant* owner =
          call({"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
               "GetConnectionUnixProcessID", g_variant_new("(s)", app.first.c_str()), "(u)");
      if (!owner) continue;
      guint32 found = 0;
      g_variant_get(owner, "(u)", &found);
      g_variant_unref(owner);
      if (found == static_cast<guint32>(pid)) return app;
    }
    return std::nullopt;
  }

  // Visits every element below `at` depth first, within the budget.
  void walk(const Ref& at, int& budget, const std::function<void(const Element&)>& visit) {
    if (--budget < 0) return;
    visit(element(at));
    for (const Ref& child : children(at)) {
      if (budget < 0) return;
      walk(child, budget, visit);
    }
  }

 private:
  GDBusConnection* bus_ = nullptr;
};

bool same_letters(const std::string& a, const std::string& b) {
  return g_ascii_strcasecmp(a.c_str(), b.c_str()) == 0;
}

// What a part of the tree holds: an element whose name holds the text, and
// the button with the name nearest it.
struct Found {
  bool near = false;
  std::optional<Ref> button;
};

Found find_near(Reader& reader, const Ref& at, const std::string& near, const std::string& button,
                int& budget) {
  Found found;
  if (--budget < 0) return found;
  const Element self = reader.element(at);
  found.near = self.name.find(near) != std::string::npos;
  if (self.role == "push button" && same_letters(self.name, button)) found.button = at;
  for (const Ref& child : reader.children(at)) {
    if (budget < 0) break;
    Found below = find_near(reader, child, near, button, budget);
    // A part below that holds both has the nearest pair already.
    if (below.near && below.button) return below;
    found.near = found.near || below.near;
    if (!found.button) found.button = below.button;
  }
  return found;
}

}  // namespace

AccessibilityBus::AccessibilityBus() {
  const char* home = std::getenv("HOME");
  if (!home) return;
  const std::string address = std::string("unix:path=") + home + "/a11y-bus";
  // Every program started from here on finds it, the bus's own registry
  // (started on demand) included.
  ::setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
  ::unsetenv("NO_AT_BRIDGE");
  const std::string listen = "--address=" + address;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("dbus-daemon", "dbus-daemon", "--nofork",
             "--config-file=/usr/share/defaults/at-spi2/accessibility.conf", listen.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  daemon_ = pid;
}

AccessibilityBus::~AccessibilityBus() {
  if (daemon_ > 0) {
    ::kill(daemon_, SIGTERM);
    ::waitpid(daemon_, nullptr, 0);
  }
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::unsetenv("AT_SPI_BUS_ADDRESS");
}

std::vector<Element> elements_of(pid_t pid) {
  std::vector<Element> out;
  Reader reader;
  std::optional<Ref> app = reader.application_of(pid);
  if (!app) return out;
  int budget = kMostElements;
  reader.walk(*app, budget, [&](const Element& e) { out.push_back(e); });
  return out;
}

bool press_button_near(pid_t pid, const std::string& near, const std::string& button) {
  Reader reader;
  std::optional<Ref> app = reader.application_of(pid);
  if (!app) return false;
  int budget = kMostElements;
  Found found = find_near(reader, *app, near, button, budget);
  if (!found.near || !found.button) return false;
  GVariant* pressed = reader.call(*found.button, "org.a11y.atspi.Action", "DoAction",
                                  g_variant_new("(i)", 0), "(b)");
  if (!pressed) return false;
  gboolean done = FALSE;
  g_variant_get(pressed, "(b)", &done);
  g_variant_unref(pressed);
  return done;
}

}  // namespace velmo::session
