#include "framework/navigation.hpp"

namespace velmo {

bool hands_page_to_system(std::string_view target) {
  return target.starts_with("http:") || target.starts_with("https:");
}

bool hands_link_to_system(std::string_view target) {
  return hands_page_to_system(target) || target.starts_with("mailto:") ||
         target.starts_with("tel:");
}

}  // namespace velmo
