#include "commands/shell/links.hpp"

#include "framework/main_window.hpp"

namespace velmo {

void on_second_instance(App& app, const std::vector<std::string>& args, const std::string&) {
  show_main_window(app);
  if (auto link = launch_link(args, "velmo://")) handle_deep_link(app, *link);
}

}  // namespace velmo
