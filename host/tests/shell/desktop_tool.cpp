// The desktop as end-to-end tests need it, driven from outside the program:
//
//   velmo-test-desktop notifications [CAPABILITY...]
//     owns org.freedesktop.Notifications on the session bus, with a tray
//     panel's org.kde.StatusNotifierWatcher beside it; prints one JSON
//     line per event ({"event":"ready"}, {"event":"notify",...},
//     {"event":"close","id":N}) and reads one JSON command per line:
//     {"action":ID,"key":"default","token":"…"} or {"closed":ID,"reason":N}.
//     Ends when its input ends.
//   velmo-test-desktop close-window TITLE
//     asks the window titled TITLE to close, as a window manager's close
//     button does, and waits until it is no longer shown.
//   velmo-test-desktop window-shown TITLE
//     prints whether the window titled TITLE is shown.
//   velmo-test-desktop press-key TITLE KEY
//     presses the key KEY (an X key name, such as Escape) on the window
//     titled TITLE, as the keyboard does: wherever the focus is inside it,
//     a frame of another origin included.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gio/gio.h>
#include <glib-unix.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/shell/notification_server.hpp"
#include "tests/shell/notifier_watcher.hpp"
#include "tests/shell/session.hpp"

namespace velmo::session {
namespace {

using nlohmann::json;

void print(const json& line) {
  std::cout << line.dump() << std::endl;
}

int serve_notifications(std::vector<std::string> caps) {
  GDBusConnection* bus = connect_session_bus();
  if (!bus) {
    std::cerr << "no session bus\n";
    return 1;
  }
  NotificationServer server(bus, caps);
  // A desktop that shows notifications has a panel for tray icons too.
  NotifierWatcher panel(bus);
  std::size_t notifies = 0, closes = 0;
  server.on_call = [&] {
    for (; notifies < server.notifies().size(); ++notifies) {
      const auto& n = server.notifies()[notifies];
      print({{"event", "notify"},
             {"id", n.id},
             {"appName", n.app_name},
             {"replacesId", n.replaces_id},
             {"appIcon", n.app_icon},
             {"summary", n.summary},
             {"body", n.body},
             {"actions", n.actions},
             {"hints", n.hints},
             {"expireTimeout", n.expire_timeout}});
    }
    for (; closes < server.closes().size(); ++closes)
      print({{"event", "close"}, {"id", server.closes()[closes]}});
  };
  if (!wait_until([&] { return server.owns_name() || server.lost_name(); }) ||
      !server.owns_name() || !wait_until([&] { return panel.owns_name(); })) {
    std::cerr << "cannot own org.freedesktop.Notifications\n";
    return 1;
  }
  print({{"event", "ready"}, {"capabilities", caps}});

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  struct Context {
    NotificationServer* server;
    GMainLoop* loop;
  } context{&server, loop};
  g_io_add_watch(
      input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
        auto* c = static_cast<Context*>(data);
        gchar* text = nullptr;
        if (g_io_channel_read_line(channel, &text, nullptr, nullptr, nullptr) !=
            G_IO_STATUS_NORMAL) {
          g_main_loop_quit(c->loop);
          return G_SOURCE_REMOVE;
        }
        json command = json::parse(text, nullptr, false);
        g_free(text);
        if (command.contains("action")) {
          auto id = command["action"].get<std::uint32_t>();
          if (command.contains("token"))
            c->server->emit_activation_token(id, command["token"].get<std::string>());
          c->server->emit_action(id, command.value("key", "default"));
        } else if (command.contains("closed")) {
          c->server->emit_closed(command["closed"].get<std::uint32_t>(),
                                 command.value("reason", 2u));
        }
        return G_SOURCE_CONTINUE;
      },
      &context);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  g_object_unref(bus);
  return 0;
}

int close_window(const std::string& title) {
  X11Windows windows;
  unsigned long window = 0;
  if (!wait_until([&] { return (window = windows.find(0, title)) != 0; })) return 1;
  windows.request_close(window);
  return wait_until([&] { return !windows.viewable(window); }) ? 0 : 1;
}

// Through the server's own keyboard, as a key pressed on it: the window
// takes the input focus first, as a click on it gives it.
int press_key(const std::string& title, const std::string& key) {
  X11Windows windows;
  unsigned long window = 0;
  if (!wait_until([&] { return (window = windows.find(0, title)) != 0; })) return 1;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  KeySym sym = XStringToKeysym(key.c_str());
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (code) {
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
  }
  XCloseDisplay(d);
  return code ? 0 : 2;
}

int window_shown(const std::string& title) {
  X11Windows windows;
  unsigned long window = windows.find(0, title);
  print(window != 0 && windows.viewable(window));
  return 0;
}

}  // namespace
}  // namespace velmo::session

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 1 && args[0] == "notifications")
    return velmo::session::serve_notifications({args.begin() + 1, args.end()});
  if (args.size() == 2 && args[0] == "close-window") return velmo::session::close_window(args[1]);
  if (args.size() == 2 && args[0] == "window-shown") return velmo::session::window_shown(args[1]);
  if (args.size() == 3 && args[0] == "press-key")
    return velmo::session::press_key(args[1], args[2]);
  std::cerr << "usage: velmo-test-desktop notifications [CAPABILITY...] | close-window TITLE | "
               "window-shown TITLE | press-key TITLE KEY\n";
  return 2;
}
