#include "commands/shell/window.hpp"

namespace velmo {

Window* main_window(App& app) {
  return app.window("main");
}

void show_main_window(App& app) {
  Window* window = main_window(app);
  if (!window) return;
  window->unminimize();
  window->show();
  window->set_focus();
}

void hide_on_close(Window& window, WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::close_requested || window.label() != "main") return;
  event.prevent_close = true;
  window.hide();
}

}  // namespace velmo
