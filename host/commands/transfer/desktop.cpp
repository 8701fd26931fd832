#include "commands/transfer/desktop.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <array>
#include <fstream>

namespace velmo::transfer {
namespace {

constexpr std::array kRunnableTypes = {
    "application/x-executable",     "application/x-sharedlib",
    "application/x-pie-executable", "application/x-shellscript",
    "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",     "application/x-msi",
    "application/x-java-archive",   "application/x-java-jnlp-file",
    "application/x-ms-shortcut",    "application/vnd.microsoft.portable-executable",
};

std::string head_bytes(const std::filesystem::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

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

}  // namespace

bool runs_when_opened(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 0111) && S_ISREG(st.st_mode)) return true;
  std::string head = head_bytes(file, 4096);
  if (head.rfind("#!", 0) == 0 ||
      head.rfind("\x7F"
                 "ELF",
                 0) == 0 ||
      head.rfind("MZ", 0) == 0)
    return true;
  std::string name = file.filename().string();
  gboolean uncertain = FALSE;
  char* type = g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(head.data()),
                                    head.size(), &uncertain);
  bool runnable = false;
  for (const char* risky : kRunnableTypes) {
    char* risky_type = g_content_type_from_mime_type(risky);
    if (risky_type && g_content_type_is_a(type, risky_type)) runnable = true;
    g_free(risky_type);
  }
  g_free(type);
  // Desktop entries are recognised by name too, whatever their content.
  if (name.size() >= 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) runnable = true;
  return runnable;
}

std::optional<std::string> SystemDesktop::open_default(const std::filesystem::path& file) {
  return launch_default(file_uri(file));
}

std::optional<std::string> SystemDesktop::show_item(const std::filesystem::path& entry) {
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

void open_saved_file(Desktop& desktop, const std::filesystem::path& file) {
  if (runs_when_opened(file))
    desktop.show_item(file);
  else
    desktop.open_default(file);
}

}  // namespace velmo::transfer
