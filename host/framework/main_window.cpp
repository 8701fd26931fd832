#include "framework/main_window.hpp"

namespace velmo {

Window* main_window(App& app) {
  return app.window("main");
}

void show_main_window(App& app) {
  show_main_window(app, std::string());
}

void show_main_window(App& app, const std::string& activation_token) {
  Window* window = main_window(app);
  if (!window) return;
  if (!activation_token.empty()) window->use_activation_token(activation_token);
  window->unminimize();
  window->show();
  window->set_focus();
}

void hide_on_close(Window& window, WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::close_requested || window.label() != "main") return;
  event.prevent_close = true;
  // Hidden with nothing to show it again, the window would be gone for good.
  if (event.can_come_back)
    window.hide();
  else
    window.minimize();
}

}  // namespace velmo
