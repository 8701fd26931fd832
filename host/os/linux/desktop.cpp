#include "os/linux/desktop.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <array>
#include <memory>

#include "os/files.hpp"
#include "os/linux/main_thread.hpp"

namespace velmo::linux_host {
namespace {

// Types whose default program runs, installs or mounts the file rather
// than showing it. A subtype counts as its parent (an AppImage as an
// executable, an Android package as a Java archive).
constexpr std::array kProgramTypes = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/x-ms-shortcut",
    "application/vnd.microsoft.portable-executable",
    // Packages, repositories and app references of package managers and
    // app stores.
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.flatpak",
    "application/vnd.flatpak.repo",
    "application/vnd.flatpak.ref",
    "application/vnd.snap",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/vnd.android.package-archive",
    "application/x-xpinstall",
    "application/x-chrome-extension",
    "application/vnd.openofficeorg.extension",
    "application/x-xar",
    "application/x-apple-diskimage",
    "application/x-cd-image",
    "application/x-raw-disk-image",
};

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string out = uri ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return out;
}

// Runs in a program this one starts, before it execs: it gets the
// descriptor limit this program was given, not the one raised for itself.
void as_given(gpointer) {
  os::lower_to_given_open_files_limit();
}

// Starts `app` on the URI, as a child of this program that starts as_given.
Failure launch_with(GAppInfo* app, const std::string& uri) {
  GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
  GError* error = nullptr;
  gboolean launched = G_IS_DESKTOP_APP_INFO(app)
                          ? g_desktop_app_info_launch_uris_as_manager(
                                G_DESKTOP_APP_INFO(app), uris, nullptr, G_SPAWN_SEARCH_PATH,
                                as_given, nullptr, nullptr, nullptr, &error)
                          : g_app_info_launch_uris(app, uris, nullptr, &error);
  g_list_free(uris);
  Failure failure;
  if (!launched) failure = error ? error->message : "Could not open " + uri;
  g_clear_error(&error);
  return failure;
}

// Opens a URI in its default handler; `done` hears how it went.
void launch_default(const std::string& uri, Desktop::Done done) {
  auto* pending = new std::pair<std::string, Desktop::Done>(uri, std::move(done));
  GFile* file = g_file_new_for_uri(uri.c_str());
  g_file_query_default_handler_async(
      file, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::pair<std::string, Desktop::Done>> pending(
            static_cast<std::pair<std::string, Desktop::Done>*>(data));
        GError* error = nullptr;
        GAppInfo* app = g_file_query_default_handler_finish(G_FILE(source), result, &error);
        Failure failure;
        if (app) {
          failure = launch_with(app, pending->first);
          g_object_unref(app);
        } else {
          failure = error ? error->message : "Could not open " + pending->first;
        }
        g_clear_error(&error);
        if (pending->second) pending->second(failure);
      },
      pending);
  g_object_unref(file);
}

Failure spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  if (g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, as_given, nullptr, nullptr,
                    &error))
    return std::nullopt;
  std::string message = error ? error->message : "cannot start the program";
  g_clear_error(&error);
  return message;
}

struct Reveal {
  std::filesystem::path entry;
  Desktop::Done done;
};

}  // namespace

void LinuxDesktop::open_file(const std::filesystem::path& file, Done done) {
  on_main([uri = file_uri(file), done = std::move(done)]() mutable {
    launch_default(uri, std::move(done));
  });
}

void LinuxDesktop::show_item(const std::filesystem::path& entry, Done done) {
  on_main([reveal = new Reveal{entry, std::move(done)}] {
    // The session's connection, made at start-up: getting it again waits on nothing.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
      // No file manager can be asked: open the folder that holds the entry.
      launch_default(file_uri(reveal->entry.parent_path()), std::move(reveal->done));
      delete reveal;
      return;
    }
    std::string uri = file_uri(reveal->entry);
    const char* uris[] = {uri.c_str(), nullptr};
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
          GVariant* answer =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          if (answer) {
            g_variant_unref(answer);
            if (reveal->done) reveal->done(std::nullopt);
            return;
          }
          // No file manager on the bus: open the folder that holds the entry.
          launch_default(file_uri(reveal->entry.parent_path()), std::move(reveal->done));
        },
        reveal);
    g_object_unref(bus);
  });
}

void LinuxDesktop::open_uri(const std::string& uri, Done done) {
  on_main([uri, done = std::move(done)]() mutable { launch_default(uri, std::move(done)); });
}

std::vector<std::vector<std::string>> notification_settings_programs(
    const std::string& current_desktop) {
  struct Known {
    const char* desktop;
    std::vector<std::string> argv;
  };
  static const std::vector<Known> known = {
      {"GNOME", {"gnome-control-center", "notifications"}},
      {"KDE", {"systemsettings", "kcm_notifications"}},
      {"XFCE", {"xfce4-notifyd-config"}},
  };
  std::vector<std::vector<std::string>> ordered;
  std::vector<bool> taken(known.size(), false);
  std::string names = current_desktop + ":";
  for (size_t from = 0, colon; (colon = names.find(':', from)) != std::string::npos;
       from = colon + 1) {
    std::string name = names.substr(from, colon - from);
    for (size_t i = 0; i < known.size(); ++i) {
      if (!taken[i] && g_ascii_strcasecmp(name.c_str(), known[i].desktop) == 0) {
        ordered.push_back(known[i].argv);
        taken[i] = true;
      }
    }
  }
  for (size_t i = 0; i < known.size(); ++i)
    if (!taken[i]) ordered.push_back(known[i].argv);
  return ordered;
}

Failure start_first_installed(const std::vector<std::vector<std::string>>& programs,
                              const std::function<bool(const std::string&)>& installed) {
  for (const auto& argv : programs)
    if (installed(argv.front())) return spawn(argv);
  return spawn(programs.front());
}

Failure LinuxDesktop::open_notification_settings() {
  const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
  return start_first_installed(notification_settings_programs(desktop ? desktop : ""),
                               [](const std::string& program) {
                                 gchar* found = g_find_program_in_path(program.c_str());
                                 g_free(found);
                                 return found != nullptr;
                               });
}

bool LinuxDesktop::is_program_type(const std::string& name, std::string_view head) {
  gboolean uncertain = FALSE;
  char* type = g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(head.data()),
                                    head.size(), &uncertain);
  bool program = false;
  for (const char* risky : kProgramTypes) {
    char* risky_type = g_content_type_from_mime_type(risky);
    if (risky_type && g_content_type_is_a(type, risky_type)) program = true;
    g_free(risky_type);
  }
  g_free(type);
  return program;
}

std::optional<std::filesystem::path> LinuxDesktop::downloads() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir)
    return std::filesystem::path(dir);
  // Without the user's directories file, the usual folder when it is there.
  std::filesystem::path usual = std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code ec;
  if (std::filesystem::is_directory(usual, ec)) return usual;
  return std::nullopt;
}

std::optional<std::filesystem::path> LinuxDesktop::local_data() {
  const char* dir = g_get_user_data_dir();
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

}  // namespace velmo::linux_host
