#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/shell/commands.hpp"
#include "commands/shell/links.hpp"
#include "commands/shell/tray.hpp"
#include "framework/main_window.hpp"
#include "lib.hpp"
#include "tests/fake_app.hpp"

namespace velmo {
namespace {

using testing::FakeApp;
using testing::FakeWindow;
using Strings = std::vector<std::string>;

const Strings kBroughtForward{"unminimize", "show", "focus"};

TEST(MainWindow, IsTheWindowLabelledMain) {
  FakeApp app;
  EXPECT_EQ(main_window(app), &app.window_);
  app.has_window = false;
  EXPECT_EQ(main_window(app), nullptr);
  show_main_window(app);
  EXPECT_TRUE(app.window_.calls.empty());
}

TEST(MainWindow, ShowRunsEveryStepEvenWhenOneFails) {
  struct FailingWindow : FakeWindow {
    bool unminimize() override { return record("unminimize") && false; }
    bool show() override { return record("show") && false; }
  };
  struct App : FakeApp {
    FailingWindow failing;
    Window* window(std::string_view label) override { return label == "main" ? &failing : nullptr; }
  } app;
  show_main_window(app);
  EXPECT_EQ(app.failing.calls, kBroughtForward);
}

TEST(MainWindow, ADesktopActivationTokenComesBeforeTheFocus) {
  FakeApp app;
  show_main_window(app, "token-1");
  EXPECT_EQ(app.window_.calls, (Strings{"token token-1", "unminimize", "show", "focus"}));
  app.window_.calls.clear();
  show_main_window(app, "");
  EXPECT_EQ(app.window_.calls, kBroughtForward);
}

// Without a tray to bring it back, close minimises instead of hiding.
TEST(MainWindow, CloseHidesOnlyTheMainWindow) {
  struct Case {
    std::string label;
    WindowEvent::Kind kind;
    bool prevented;
    Strings calls;
    bool can_come_back = true;
  } cases[] = {
      {"main", WindowEvent::Kind::close_requested, true, {"hide"}},
      {"main", WindowEvent::Kind::close_requested, true, {"minimize"}, false},
      {"other", WindowEvent::Kind::close_requested, false, {}},
      {"other", WindowEvent::Kind::close_requested, false, {}, false},
      {"Main", WindowEvent::Kind::close_requested, false, {}},
      {"main", WindowEvent::Kind::other, false, {}},
  };
  for (const auto& c : cases) {
    FakeWindow window;
    window.label_ = c.label;
    WindowEvent event;
    event.kind = c.kind;
    event.can_come_back = c.can_come_back;
    hide_on_close(window, event);
    EXPECT_EQ(event.prevent_close, c.prevented) << c.label;
    EXPECT_EQ(window.calls, c.calls) << c.label;
  }
}

TEST(Tray, OnlyTheLeftButtonsReleaseShowsTheWindow) {
  using K = TrayEvent::Kind;
  struct Case {
    TrayEvent event;
    bool shows;
  } cases[] = {
      {{K::click, MouseButton::left, ButtonState::up}, true},
      {{K::click, MouseButton::left, ButtonState::down}, false},
      {{K::click, MouseButton::right, ButtonState::up}, false},
      {{K::click, MouseButton::middle, ButtonState::up}, false},
      {{K::double_click, MouseButton::left, ButtonState::up}, false},
      {{K::enter, MouseButton::left, ButtonState::up}, false},
      {{K::move, MouseButton::left, ButtonState::up}, false},
      {{K::leave, MouseButton::left, ButtonState::up}, false},
  };
  for (const auto& c : cases) {
    FakeApp app;
    on_tray_click(app, c.event);
    EXPECT_EQ(app.window_.calls, c.shows ? kBroughtForward : Strings{});
  }
}

TEST(Tray, MenuShowAndQuitAndUnknownIds) {
  FakeApp app;
  on_tray_menu(app, "show");
  EXPECT_EQ(app.window_.calls, kBroughtForward);
  EXPECT_FALSE(app.exit_code);
  on_tray_menu(app, "Quit");
  on_tray_menu(app, "");
  EXPECT_FALSE(app.exit_code);
  EXPECT_EQ(app.window_.calls.size(), kBroughtForward.size());
  on_tray_menu(app, "quit");
  EXPECT_EQ(app.exit_code, 0);
}

TEST(Tray, LoginTogglesAndTheMarkFollowsTheStateReadBack) {
  struct Case {
    bool enabled_before, fail_read, fail_write;
    bool enabled_after, checked;
  } cases[] = {
      {false, false, false, true, true},  {true, false, false, false, false},
      {false, false, true, false, false},  // enabling fails: stays unchecked
      {true, false, true, true, true},     // disabling fails: stays checked
      {false, true, false, true, false},   // unreadable counts as off
  };
  for (const auto& c : cases) {
    FakeApp app;
    app.autostart_.enabled = c.enabled_before;
    app.autostart_.fail_read = c.fail_read;
    app.autostart_.fail_write = c.fail_write;
    on_tray_menu(app, "login");
    EXPECT_EQ(app.autostart_.enabled, c.enabled_after);
    ASSERT_EQ(app.tray_.checks.count("login"), 1u);
    EXPECT_EQ(app.tray_.checks["login"], c.checked);
    EXPECT_TRUE(app.window_.calls.empty());
  }
}

TEST(Tray, LoginTwiceTurnsItOnThenOff) {
  FakeApp app;
  on_tray_menu(app, "login");
  EXPECT_TRUE(app.tray_.checks["login"]);
  on_tray_menu(app, "login");
  EXPECT_FALSE(app.tray_.checks["login"]);
  EXPECT_FALSE(app.autostart_.enabled);
}

TEST(SetUp, BuildsTheTrayWithItsMenu) {
  for (auto [enabled, unreadable] : {std::pair{false, false}, {true, false}, {true, true}}) {
    FakeApp app;
    app.has_tray = false;
    app.autostart_.enabled = enabled;
    app.autostart_.fail_read = unreadable;
    setup_app(app);
    ASSERT_TRUE(app.tray_spec);
    const TraySpec& tray = *app.tray_spec;
    EXPECT_EQ(tray.id, "main-tray");
    EXPECT_EQ(tray.tooltip, "Velmo");
    EXPECT_FALSE(tray.menu_on_left_click);
    EXPECT_GT(tray.icon_width, 0);
    EXPECT_EQ(tray.icon_rgba.size(), static_cast<size_t>(tray.icon_width) * tray.icon_height * 4);
    using K = MenuItemSpec::Kind;
    ASSERT_EQ(tray.menu.size(), 4u);
    struct Want {
      K kind;
      const char* id;
      const char* label;
      bool checked;
    } want[] = {{K::item, "show", "Show Velmo", false},
                {K::check, "login", "Launch on Login", enabled && !unreadable},
                {K::separator, "", "", false},
                {K::item, "quit", "Quit Velmo", false}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(tray.menu[i].kind, want[i].kind) << i;
      EXPECT_EQ(tray.menu[i].id, want[i].id) << i;
      EXPECT_EQ(tray.menu[i].label, want[i].label) << i;
      EXPECT_TRUE(tray.menu[i].enabled) << i;
      EXPECT_EQ(tray.menu[i].checked, want[i].checked) << i;
    }
    // The handlers are the shell's.
    ASSERT_TRUE(tray.on_event && tray.on_menu);
    tray.on_event(app, TrayEvent{});
    EXPECT_EQ(app.window_.calls, kBroughtForward);
    tray.on_menu(app, "quit");
    EXPECT_EQ(app.exit_code, 0);
  }
}

}  // namespace
}  // namespace velmo
