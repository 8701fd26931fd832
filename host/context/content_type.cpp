#include "context/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "framework/text.hpp"

namespace velmo {
namespace {

bool starts_with(std::string_view bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

std::string_view by_signature(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WEBP"sv, 8)) return "image/webp";
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WAVE"sv, 8)) return "audio/wav";
  if (starts_with(b, "wOF2"sv)) return "font/woff2";
  if (starts_with(b, "wOFF"sv)) return "font/woff";
  if (starts_with(b, "\0asm"sv)) return "application/wasm";
  if (starts_with(b, "%PDF-"sv)) return "application/pdf";
  if (starts_with(b, "OggS"sv)) return "audio/ogg";
  if (starts_with(b, "ID3"sv)) return "audio/mpeg";
  if (starts_with(b, "\x1a\x45\xdf\xa3"sv)) return "video/webm";
  if (starts_with(b, "ftyp"sv, 4)) return "video/mp4";
  return {};
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kByExtension{{
    {"html", "text/html"},
    {"htm", "text/html"},
    // Module scripts must be a JavaScript type or the web view refuses them.
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"wav", "audio/wav"},
    {"riv", "application/octet-stream"},
    {"txt", "text/plain"},
    {"webmanifest", "application/manifest+json"},
    {"map", "application/json"},
    {"xml", "application/xml"},
}};

}  // namespace

std::string content_type_for(std::string_view path, std::string_view bytes) {
  if (auto sniffed = by_signature(bytes); !sniffed.empty()) return std::string(sniffed);
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext = ascii_lower(path.substr(dot + 1));
    for (auto& [e, type] : kByExtension)
      if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace velmo
