#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/linux/xdg_autostart.hpp"

namespace velmo::linux_host {
namespace {
namespace fs = std::filesystem;

// GLib reads XDG_CONFIG_HOME once per process: one private folder per process.
const fs::path& config_home() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "velmo-autostart-XXXXXX").string();
    fs::path made = g_mkdtemp(tmpl.data());
    g_setenv("XDG_CONFIG_HOME", made.c_str(), TRUE);
    return made;
  }();
  return dir;
}

class AutostartEntry : public ::testing::Test {
 protected:
  void SetUp() override { fs::remove_all(config_home() / "autostart"); }
  XdgAutostart autostart{"com.torvane.velmo", "Velmo"};
};

std::string read_key(const fs::path& file, const char* key) {
  GKeyFile* kf = g_key_file_new();
  std::string value;
  if (g_key_file_load_from_file(kf, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* v = g_key_file_get_string(kf, "Desktop Entry", key, nullptr);
    if (v) value = v;
    g_free(v);
  }
  g_key_file_free(kf);
  return value;
}

TEST_F(AutostartEntry, EnableWritesTheEntryAndDisableRemovesIt) {
  const fs::path entry = config_home() / "autostart" / "com.torvane.velmo.desktop";
  EXPECT_EQ(autostart.entry_path(), entry);
  EXPECT_FALSE(autostart.is_enabled().value());
  autostart.enable();
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_TRUE(autostart.is_enabled().value());
  EXPECT_EQ(read_key(entry, "Type"), "Application");
  EXPECT_EQ(read_key(entry, "Name"), "Velmo");

  // Exec starts this very program with no extra arguments.
  gchar** argv = nullptr;
  gint argc = 0;
  ASSERT_TRUE(g_shell_parse_argv(read_key(entry, "Exec").c_str(), &argc, &argv, nullptr));
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(fs::path(argv[0]), fs::read_symlink("/proc/self/exe"));
  g_strfreev(argv);

  autostart.enable();  // again: still one entry
  EXPECT_TRUE(autostart.is_enabled().value());
  autostart.disable();
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(autostart.is_enabled().value());
  EXPECT_EQ(autostart.disable(), std::nullopt);
}

// An entry the desktop was told to skip counts as off, and enabling writes
// one it starts.
TEST_F(AutostartEntry, AnEntryTurnedOffCountsAsOff) {
  struct Case {
    const char* keys;
    bool enabled;
  } cases[] = {
      {"Hidden=true\n", false},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"X-GNOME-Autostart-enabled=true\n", true},
      {"Hidden=false\nX-GNOME-Autostart-enabled=false\n", false},
      {"", true},
  };
  for (const auto& c : cases) {
    fs::create_directories(autostart.entry_path().parent_path());
    std::ofstream(autostart.entry_path()) << "[Desktop Entry]\nType=Application\nExec=x\n"
                                          << c.keys;
    EXPECT_EQ(autostart.is_enabled().value(), c.enabled) << c.keys;
    autostart.enable();
    EXPECT_TRUE(autostart.is_enabled().value()) << c.keys;
  }
}

TEST_F(AutostartEntry, EnableFailsWhenTheFolderCannotBeMade) {
  // A file where the folder should be.
  std::ofstream(config_home() / "autostart") << "in the way";
  EXPECT_NE(autostart.enable(), std::nullopt);
  EXPECT_FALSE(autostart.is_enabled().value());
  fs::remove(config_home() / "autostart");
}

}  // namespace
}  // namespace velmo::linux_host
