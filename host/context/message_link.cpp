#include "context/message_link.hpp"

#include "framework/text.hpp"

namespace velmo {

bool is_message_link(std::string_view text) {
  constexpr std::string_view prefix = "velmo://message/";
  if (text.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = text.substr(prefix.size());
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view workspace = rest.substr(0, slash);
  std::string_view message = rest.substr(slash + 1);
  if (message.find('/') != std::string_view::npos) return false;
  return is_safe_id(workspace) && is_safe_id(message);
}

}  // namespace velmo
