#include "tests/shell/session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>

namespace velmo::session {

bool wait_until(const std::function<bool()>& done) {
  // Only a guard against a hang: every wait normally ends on its condition.
  constexpr guint kGiveUpSeconds = 90;
  bool gave_up = false;
  guint guard = g_timeout_add_seconds(
      kGiveUpSeconds,
      [](gpointer p) -> gboolean {
        *static_cast<bool*>(p) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up);
  // Wake up now and then for state outside the main loop (X11, files).
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok;
  while (!(ok = done()) && !gave_up) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  if (!gave_up) g_source_remove(guard);
  return ok;
}

GDBusConnection* connect_session_bus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!address) return nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  return bus;
}

Program::Program(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>(VELMO_PROGRAM)};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "VELMO_COMMAND_PROBE", "1", TRUE);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                     &error)) {
    g_printerr("cannot start the program: %s\n", error->message);
    g_clear_error(&error);
    exit_status_ = -1;
  } else {
    watch_ = g_child_watch_add(
        pid_,
        [](GPid, gint status, gpointer self) {
          static_cast<Program*>(self)->exit_status_ = status;
          static_cast<Program*>(self)->watch_ = 0;
        },
        this);
  }
  g_strfreev(env);
}

Program::~Program() {
  if (!exited() && pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!wait_exit()) kill(pid_, SIGKILL);
    wait_exit();
  }
  if (watch_) g_source_remove(watch_);
}

std::optional<int> Program::exit_code() const {
  if (!exit_status_ || *exit_status_ < 0 || !WIFEXITED(*exit_status_)) return std::nullopt;
  return WEXITSTATUS(*exit_status_);
}

bool Program::wait_exit() {
  return wait_until([this] { return exited(); });
}

X11Windows::X11Windows() : display_(XOpenDisplay(nullptr)) {
  // A window can go away between listing it and reading it (the web view's
  // processes come and go): such a read simply finds nothing, instead of
  // ending the test through Xlib's default handler.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

X11Windows::~X11Windows() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

namespace {

std::optional<long> window_pid(Display* d, Window w) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

std::string window_title(Display* d, Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

}  // namespace

unsigned long X11Windows::find(pid_t pid, const std::string& title) {
  auto* d = static_cast<Display*>(display_);
  if (!d) return 0;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i)
    if ((pid == 0 || window_pid(d, children[i]) == pid) && window_title(d, children[i]) == title)
      found = children[i];
  if (children) XFree(children);
  return found;
}

bool X11Windows::viewable(unsigned long window) {
  auto* d = static_cast<Display*>(display_);
  XWindowAttributes attrs;
  if (!d || !XGetWindowAttributes(d, window, &attrs)) return false;
  return attrs.map_state == IsViewable;
}

X11Windows::Placement X11Windows::placement(unsigned long window) {
  auto* d = static_cast<Display*>(display_);
  XWindowAttributes attrs;
  if (!d || !XGetWindowAttributes(d, window, &attrs)) return {};
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, attrs.width, attrs.height};
}

std::optional<std::pair<int, int>> X11Windows::min_size(unsigned long window) {
  auto* d = static_cast<Display*>(display_);
  if (!d) return std::nullopt;
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(d, window, &hints, &supplied) || !(hints.flags & PMinSize))
    return std::nullopt;
  return std::pair{hints.min_width, hints.min_height};
}

std::pair<int, int> X11Windows::screen_size() {
  auto* d = static_cast<Display*>(display_);
  if (!d) return {0, 0};
  return {DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

void X11Windows::request_close(unsigned long window) {
  auto* d = static_cast<Display*>(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XFlush(d);
}

ProbeAnswer invoke(GDBusConnection* bus, const std::string& command, const nlohmann::json& args) {
  ProbeAnswer answer;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "com.torvane.velmo", "/com/torvane/velmo/CommandProbe", "com.torvane.velmo.CommandProbe",
      "Invoke", g_variant_new("(ss)", command.c_str(), args.dump().c_str()), G_VARIANT_TYPE("(bs)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    answer.error = error ? error->message : "no answer";
    g_clear_error(&error);
    return answer;
  }
  gboolean ok = FALSE;
  const gchar* text = nullptr;
  g_variant_get(reply, "(b&s)", &ok, &text);
  answer.ok = ok;
  if (ok)
    answer.value = nlohmann::json::parse(text);
  else
    answer.error = text;
  g_variant_unref(reply);
  return answer;
}

bool name_has_owner(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace velmo::session
