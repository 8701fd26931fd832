#include "commands/shell/tray.hpp"

#include "framework/main_window.hpp"
#include "framework/quit.hpp"

namespace velmo {

std::vector<MenuItemSpec> tray_menu(bool launch_on_login) {
  using K = MenuItemSpec::Kind;
  return {
      {K::item, "show", "Show Velmo", true, false},
      {K::check, "login", "Launch on Login", true, launch_on_login},
      {K::separator, "", "", true, false},
      {K::item, "quit", "Quit Velmo", true, false},
  };
}

void on_tray_click(App& app, const TrayEvent& event) {
  if (event.kind == TrayEvent::Kind::click && event.button == MouseButton::left &&
      event.state == ButtonState::up)
    show_main_window(app);
}

bool launch_on_login(App& app) {
  Result<bool> state = app.autostart().is_enabled();
  return state.ok() && state.value();
}

void on_tray_menu(App& app, const std::string& item_id) {
  if (item_id == "show") {
    show_main_window(app);
  } else if (item_id == "login") {
    // A failure is left to show: the mark follows the state read back below.
    if (launch_on_login(app))
      app.autostart().disable();
    else
      app.autostart().enable();
    if (TrayIcon* tray = app.tray("main-tray"))
      tray->set_menu_checked("login", launch_on_login(app));
  } else if (item_id == "quit") {
    quit_velmo(app);
  }
}

}  // namespace velmo
