// Text read with GLib's Unicode and URI rules.
#include "os/text.hpp"

#include <glib.h>

namespace velmo::os {

std::optional<std::string> unicode_upper(std::string_view text) {
  // Case mapping reads UTF-8 only: anything else would be read past its end.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string result = upper ? upper : "";
  g_free(upper);
  return result;
}

std::optional<UriParts> uri_parts(std::string_view text) {
  const std::string whole(text);
  if (whole.find('\0') != std::string::npos) return std::nullopt;
  GUri* uri = g_uri_parse(whole.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  UriParts parts;
  parts.scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  parts.has_host = host && *host;
  g_uri_unref(uri);
  return parts;
}

}  // namespace velmo::os
