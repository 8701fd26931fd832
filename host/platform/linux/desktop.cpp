#include "platform/linux/desktop.hpp"

#include <gio/gio.h>

#include <array>
#include <vector>

namespace velmo::linux_host {
namespace {

constexpr std::array kProgramTypes = {
    "application/x-executable",     "application/x-sharedlib",
    "application/x-pie-executable", "application/x-shellscript",
    "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",     "application/x-msi",
    "application/x-java-archive",   "application/x-java-jnlp-file",
    "application/x-ms-shortcut",    "application/vnd.microsoft.portable-executable",
};

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string out = uri ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return out;
}

std::optional<std::string> launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  std::string message = error ? error->message : "Could not open " + uri;
  g_clear_error(&error);
  return message;
}

std::optional<std::string> spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  if (g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    &error))
    return std::nullopt;
  std::string message = error ? error->message : "cannot start the program";
  g_clear_error(&error);
  return message;
}

}  // namespace

std::optional<std::string> LinuxDesktop::open_file(const std::filesystem::path& file) {
  return launch_default(file_uri(file));
}

std::optional<std::string> LinuxDesktop::show_item(const std::filesystem::path& entry) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const char* uris[] = {nullptr, nullptr};
    std::string uri = file_uri(entry);
    uris[0] = uri.c_str();
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return std::nullopt;
    }
  }
  g_clear_error(&error);
  // No file manager on the bus: open the folder that holds the entry.
  return launch_default(file_uri(entry.parent_path()));
}

std::optional<std::string> LinuxDesktop::open_uri(const std::string& uri) {
  return launch_default(uri);
}

std::optional<std::string> LinuxDesktop::open_notification_settings() {
  return spawn({"gnome-control-center", "notifications"});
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
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

std::optional<std::filesystem::path> LinuxDesktop::local_data() {
  const char* dir = g_get_user_data_dir();
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

}  // namespace velmo::linux_host
