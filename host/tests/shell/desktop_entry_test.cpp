#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;

// Installs the desktop component of this build into a fresh prefix.
fs::path install_desktop_files() {
  std::string tmpl = (fs::temp_directory_path() / "velmo-install-XXXXXX").string();
  fs::path prefix = g_mkdtemp(tmpl.data());
  const char* argv[] = {VELMO_CMAKE_COMMAND, "--install", VELMO_BUILD_DIR, "--component",
                        "desktop",           "--prefix",  prefix.c_str(),  nullptr};
  gint status = 0;
  gchar *out = nullptr, *err = nullptr;
  GError* error = nullptr;
  bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                          nullptr, &out, &err, &status, &error);
  EXPECT_TRUE(ran) << (error ? error->message : "");
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << out << err;
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  return prefix;
}

TEST(DesktopEntry, RegistersTheVelmoSchemeAndPassesTheLink) {
  fs::path prefix = install_desktop_files();
  fs::path entry = prefix / "share/applications/com.torvane.velmo.desktop";
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/256x256/apps/com.torvane.velmo.png"));
  // GIO takes an entry only when its program is there: stand in for the
  // program, which the desktop component does not install.
  fs::create_directories(prefix / "bin");
  std::ofstream(prefix / "bin/brask-velmo") << "#!/bin/sh\n";
  fs::permissions(prefix / "bin/brask-velmo", fs::perms::owner_all);

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  ASSERT_NE(info, nullptr);
  const char* const* types = g_app_info_get_supported_types(G_APP_INFO(info));
  bool velmo = false;
  for (auto t = types; t && *t; ++t) velmo = velmo || std::string(*t) == "x-scheme-handler/velmo";
  EXPECT_TRUE(velmo);
  EXPECT_TRUE(g_app_info_supports_uris(G_APP_INFO(info)));
  gchar* icon = g_desktop_app_info_get_string(info, "Icon");
  EXPECT_STREQ(icon, "com.torvane.velmo");
  g_free(icon);

  // The link becomes the program's one argument.
  gchar** argv = nullptr;
  gint argc = 0;
  ASSERT_TRUE(
      g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), &argc, &argv, nullptr));
  ASSERT_EQ(argc, 2);
  EXPECT_EQ(fs::path(argv[0]), prefix / "bin/brask-velmo");
  EXPECT_STREQ(argv[1], "%u");
  g_strfreev(argv);
  g_object_unref(info);
  fs::remove_all(prefix);
}

}  // namespace
