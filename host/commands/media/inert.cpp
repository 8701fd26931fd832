#include "commands/media/inert.hpp"

#include <algorithm>
#include <array>

#include "framework/text.hpp"

namespace velmo {
namespace {

constexpr char OPAQUE_TYPE[] = "application/octet-stream";

std::string lower_essence(std::string_view type) {
  return ascii_lower(trim_blanks(type.substr(0, type.find(';'))));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool is_render_safe_type(std::string_view content_type) {
  const std::string essence = lower_essence(content_type);
  constexpr std::array<std::string_view, 4> exact = {"application/pdf", "text/plain", "text/csv",
                                                     "text/markdown"};
  if (std::find(exact.begin(), exact.end(), essence) != exact.end()) return true;
  for (std::string_view family : {"image/", "audio/", "video/"}) {
    // The family's own name must follow: "image/" alone is no type.
    if (starts_with(essence, family) && essence.size() > family.size())
      return essence != "image/svg+xml" &&
             essence.find_first_of(" \t/,", family.size()) == std::string::npos;
  }
  return false;
}

std::string served_content_type(std::string_view stored_type) {
  return is_render_safe_type(stored_type) ? std::string(stored_type) : OPAQUE_TYPE;
}

std::string media_policy(std::string_view served_type) {
  // The web view shows a PDF in a page of its own making, laid out by style
  // attributes: without them its viewer is a 300 x 150 box in the corner.
  // Styles run nothing, and the PDF itself can add none.
  if (lower_essence(served_type) == "application/pdf")
    return "default-src 'none'; style-src 'unsafe-inline'";
  return "default-src 'none'";
}

SchemeResponse inert_media_answer(SchemeResponse answer) {
  std::string served;
  for (auto& [name, value] : answer.headers)
    if (name == "content-type") served = value = served_content_type(value);
  answer.headers.emplace_back("x-content-type-options", "nosniff");
  answer.headers.emplace_back("content-security-policy", media_policy(served));
  return answer;
}

}  // namespace velmo
