#include "os/linux/xdg_autostart.hpp"

#include <glib.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

namespace velmo::linux_host {
namespace fs = std::filesystem;

namespace {

// An Exec argument: double-quoted with ", `, $ and \ escaped by a backslash,
// that backslash itself escaped once more for the key file, and % doubled.
std::string quote_exec_argument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$') {
      out += "\\\\";
      out += c;
    } else if (c == '\\') {
      out += "\\\\\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

XdgAutostart::XdgAutostart(std::string app_id, std::string product_name)
    : app_id_(std::move(app_id)), product_name_(std::move(product_name)) {}

fs::path XdgAutostart::entry_path() const {
  return fs::path(g_get_user_config_dir()) / "autostart" / (app_id_ + ".desktop");
}

Result<bool> XdgAutostart::is_enabled() {
  std::error_code ec;
  bool exists = fs::exists(entry_path(), ec);
  if (ec) return Result<bool>::failure(ec.message());
  if (!exists) return Result<bool>::ok(false);
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  bool enabled = g_key_file_load_from_file(file, entry_path().c_str(), G_KEY_FILE_NONE, &error);
  // Hidden=true removes the entry; GNOME's own switch turns it off in place.
  if (enabled) enabled = !g_key_file_get_boolean(file, "Desktop Entry", "Hidden", nullptr);
  if (enabled && g_key_file_has_key(file, "Desktop Entry", "X-GNOME-Autostart-enabled", nullptr))
    enabled = g_key_file_get_boolean(file, "Desktop Entry", "X-GNOME-Autostart-enabled", nullptr);
  g_clear_error(&error);
  g_key_file_free(file);
  return Result<bool>::ok(enabled);
}

Failure XdgAutostart::enable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ec.message();
  fs::create_directories(entry_path().parent_path(), ec);
  if (ec) return ec.message();
  fs::path tmp = entry_path();
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << product_name_ << "\n"
        << "Exec=" << quote_exec_argument(exe.string()) << "\n"
        << "Icon=" << app_id_ << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!out) return "cannot write " + tmp.string();
  }
  fs::rename(tmp, entry_path(), ec);
  if (ec) return ec.message();
  return std::nullopt;
}

Failure XdgAutostart::disable() {
  std::error_code ec;
  fs::remove(entry_path(), ec);
  if (ec) return ec.message();
  return std::nullopt;
}

}  // namespace velmo::linux_host
