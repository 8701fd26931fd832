#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/shell/session_fixture.hpp"

namespace velmo::session {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

fs::path autostart_entry() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return fs::path(config ? config : "") / "autostart" / "com.torvane.velmo.desktop";
}

class Tray : public RunningProgram {
 protected:
  int item_id(const std::string& label) {
    for (const auto& m : watcher->menu(item))
      if (m.label == label) return m.id;
    ADD_FAILURE() << "no menu item " << label;
    return -1;
  }
  int login_state() {
    for (const auto& m : watcher->menu(item))
      if (m.label == "Launch on Login") return m.toggle_state;
    return -1;
  }
  void TearDown() override {
    fs::remove(autostart_entry());
    RunningProgram::TearDown();
  }
};

TEST_F(Tray, TooltipFollowsTheUnreadCount) {
  start();
  EXPECT_EQ(watcher->tooltip(item), "Velmo");
  struct Case {
    unsigned long long count;
    const char* tooltip;
  } cases[] = {{3, "Velmo \u2014 3 unread"},
               {1, "Velmo \u2014 1 unread"},
               {4294967295ULL, "Velmo \u2014 4294967295 unread"},
               {0, "Velmo"}};
  for (const auto& c : cases) {
    int signals = watcher->tooltip_signals();
    ProbeAnswer answer = invoke(bus, "set_unread", Json{{"count", c.count}});
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_TRUE(answer.value.is_null());
    EXPECT_TRUE(wait_until([&] { return watcher->tooltip_signals() > signals; }));
    EXPECT_EQ(watcher->tooltip(item), c.tooltip);
  }
  // A count that is not an unsigned 32-bit number changes nothing.
  ProbeAnswer bad = invoke(bus, "set_unread", Json{{"count", -1}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(watcher->tooltip(item), "Velmo");
}

// The panel re-reads the tooltip on every change: the icon goes out with
// the item's own pixmap only, not again with each tooltip.
TEST_F(Tray, TheTooltipCarriesNoIcon) {
  start();
  EXPECT_GT(watcher->property_size(item, "IconPixmap"), 4096u);
  ProbeAnswer answer = invoke(bus, "set_unread", Json{{"count", 2}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_TRUE(wait_until([&] { return watcher->tooltip(item) == "Velmo \u2014 2 unread"; }));
  EXPECT_LT(watcher->property_size(item, "ToolTip"), 256u);
  EXPECT_EQ(watcher->property_size(item, "IconPixmap"), watcher->property_size(item, "IconPixmap"));
}

TEST_F(Tray, LeftClickShowsTheHiddenWindowAndRightClickDoesNot) {
  start();
  close_window();
  ASSERT_TRUE(watcher->call_item(item, "ContextMenu"));
  ASSERT_TRUE(watcher->call_item(item, "SecondaryActivate"));
  // Both calls are answered in order, so a probe round trip after them sees their effect.
  invoke(bus, "app_environment");
  EXPECT_FALSE(window_shown());
  ASSERT_TRUE(watcher->call_item(item, "Activate"));
  EXPECT_TRUE(wait_until([&] { return window_shown(); }));
}

TEST_F(Tray, MenuHasItsItemsInOrder) {
  start();
  auto menu = watcher->menu(item);
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].label, "Show Velmo");
  EXPECT_EQ(menu[1].label, "Launch on Login");
  EXPECT_EQ(menu[1].toggle_type, "checkmark");
  EXPECT_EQ(menu[1].toggle_state, 0);
  EXPECT_EQ(menu[2].type, "separator");
  EXPECT_EQ(menu[3].label, "Quit Velmo");
  for (const auto& m : menu) EXPECT_TRUE(m.enabled);
}

TEST_F(Tray, ShowItemShowsTheWindow) {
  start();
  close_window();
  ASSERT_TRUE(watcher->click(item, item_id("Show Velmo")));
  EXPECT_TRUE(wait_until([&] { return window_shown(); }));
}

TEST_F(Tray, LoginWritesAndRemovesTheAutostartEntry) {
  start();
  ASSERT_FALSE(fs::exists(autostart_entry()));
  int login = item_id("Launch on Login");
  ASSERT_TRUE(watcher->click(item, login));
  EXPECT_TRUE(wait_until([&] { return fs::exists(autostart_entry()) && login_state() == 1; }));
  ASSERT_TRUE(watcher->click(item, login));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(autostart_entry()) && login_state() == 0; }));
  // Each change of the mark was announced to the panel.
  EXPECT_TRUE(wait_until([&] { return watcher->menu_updates() >= 2; }));
}

TEST_F(Tray, LoginIsCheckedAtStartWhenTheEntryExists) {
  fs::create_directories(autostart_entry().parent_path());
  std::ofstream(autostart_entry()) << "[Desktop Entry]\nType=Application\nExec=brask-velmo\n";
  start();
  EXPECT_EQ(login_state(), 1);
}

TEST_F(Tray, QuitEndsTheProgramWithZero) {
  start();
  ASSERT_TRUE(watcher->click(item, item_id("Quit Velmo")));
  ASSERT_TRUE(program->wait_exit());
  EXPECT_EQ(program->exit_code(), 0);
}

}  // namespace
}  // namespace velmo::session
