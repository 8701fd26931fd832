#include "content_types.hpp"

#include "util.hpp"

#include <cstdio>
#include <map>
#include <set>

namespace devserver {

std::string extension_of(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return to_lower(name.substr(dot + 1));
}

std::string content_type_for(const std::string& name) {
  static const std::map<std::string, std::string> types{{"png", "image/png"},
                                                        {"jpg", "image/jpeg"},
                                                        {"jpeg", "image/jpeg"},
                                                        {"webp", "image/webp"},
                                                        {"gif", "image/gif"},
                                                        {"heic", "image/heic"},
                                                        {"avif", "image/avif"},
                                                        {"tif", "image/tiff"},
                                                        {"tiff", "image/tiff"},
                                                        {"pdf", "application/pdf"},
                                                        {"txt", "text/plain; charset=utf-8"},
                                                        {"md", "text/markdown; charset=utf-8"},
                                                        {"csv", "text/csv; charset=utf-8"},
                                                        {"zip", "application/zip"},
                                                        {"gz", "application/gzip"},
                                                        {"mp4", "video/mp4"},
                                                        {"mov", "video/quicktime"},
                                                        {"webm", "video/webm"},
                                                        {"mp3", "audio/mpeg"},
                                                        {"wav", "audio/wav"},
                                                        {"m4a", "audio/mp4"},
                                                        {"ogg", "audio/ogg"},
                                                        {"flac", "audio/flac"},
                                                        {"aac", "audio/aac"},
                                                        {"json", "application/json"}};
  auto it = types.find(extension_of(name));
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::optional<std::string> share_refusal(const std::string& name, unsigned long long size) {
  static const std::set<std::string> allowed{
      "png",     "jpg",    "jpeg", "webp", "gif", "heic", "avif", "tif", "tiff", "psd",
      "ai",      "sketch", "fig",  "xd",   "pdf", "doc",  "docx", "xls", "xlsx", "ppt",
      "pptx",    "odt",    "ods",  "odp",  "rtf", "txt",  "md",   "csv", "key",  "pages",
      "numbers", "zip",    "rar",  "7z",   "tar", "gz",   "mp4",  "mov", "webm", "m4v",
      "avi",     "mkv",    "mp3",  "wav",  "m4a", "aac",  "ogg",  "flac"};
  std::string ext = extension_of(name);
  if (!allowed.count(ext))
    return (ext.empty() ? std::string("Files without an extension") : "." + ext + " files") +
           " can't be shared in chat — work files only: pictures, documents, design files, "
           "archives, video and sound.";
  if (size == 0) return name + " is empty.";
  if (size > 524288000ull) {
    char buf[64];
    if (size >= 1073741824ull)
      std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(size) / 1073741824.0);
    else
      std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(size) / 1048576.0);
    return name + " is " + buf + " — files up to 500 MB.";
  }
  return std::nullopt;
}

std::string content_disposition(const std::string& disposition, const std::string& name) {
  std::string ascii;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c >= 0x80)
      ascii.push_back('_');
    else
      ascii.push_back(static_cast<char>(c));
  }
  return disposition + "; filename=\"" + ascii + "\"; filename*=UTF-8''" + percent_encode(name);
}

}  // namespace devserver
