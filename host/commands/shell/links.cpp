#include "commands/shell/links.hpp"

#include "commands/shell/url_parse.hpp"
#include "framework/main_window.hpp"

namespace velmo {

void on_new_deep_links(App& app, const Json& payload) {
  if (!payload.is_array()) return;
  std::vector<std::string> urls;
  for (const auto& item : payload) {
    if (!item.is_string()) return;
    // Every element must be a URL, or none is taken.
    auto url = parse_url(item.get<std::string>());
    if (!url) return;
    urls.push_back(*url);
  }
  for (const auto& url : urls) handle_deep_link(app, url);
}

void on_second_instance(App& app, const std::vector<std::string>& args, const std::string&) {
  show_main_window(app);
  for (const auto& arg : args)
    if (arg.rfind("velmo://", 0) == 0) handle_deep_link(app, arg);
}

}  // namespace velmo
