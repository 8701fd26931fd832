#include "framework/curl_library.hpp"

#include <dlfcn.h>

#include <optional>

namespace velmo {
namespace {

struct Loaded {
  std::optional<CurlLibrary> library;
  std::string failure;
};

// Finds `name` in the library into `slot`; false when it is missing.
template <class Function>
bool bind(void* handle, const char* name, Function& slot, std::string& failure) {
  slot = reinterpret_cast<Function>(::dlsym(handle, name));
  if (!slot) failure = std::string("libcurl has no ") + name;
  return slot != nullptr;
}

Loaded load() {
  Loaded out;
  // The library's ABI name: every libcurl of the last two decades answers to it.
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    out.failure = std::string("the HTTP library could not be loaded: ") +
                  (error ? error : "libcurl.so.4 not found");
    return out;
  }
  CurlLibrary lib{};
  std::string& f = out.failure;
  bool bound = bind(handle, "curl_global_init", lib.global_init, f) &&
               bind(handle, "curl_easy_init", lib.easy_init, f) &&
               bind(handle, "curl_easy_cleanup", lib.easy_cleanup, f) &&
               bind(handle, "curl_easy_setopt", lib.easy_setopt, f) &&
               bind(handle, "curl_easy_getinfo", lib.easy_getinfo, f) &&
               bind(handle, "curl_easy_pause", lib.easy_pause, f) &&
               bind(handle, "curl_easy_strerror", lib.easy_strerror, f) &&
               bind(handle, "curl_multi_init", lib.multi_init, f) &&
               bind(handle, "curl_multi_cleanup", lib.multi_cleanup, f) &&
               bind(handle, "curl_multi_setopt", lib.multi_setopt, f) &&
               bind(handle, "curl_multi_add_handle", lib.multi_add_handle, f) &&
               bind(handle, "curl_multi_remove_handle", lib.multi_remove_handle, f) &&
               bind(handle, "curl_multi_perform", lib.multi_perform, f) &&
               bind(handle, "curl_multi_info_read", lib.multi_info_read, f) &&
               bind(handle, "curl_multi_timeout", lib.multi_timeout, f) &&
               bind(handle, "curl_multi_poll", lib.multi_poll, f) &&
               bind(handle, "curl_multi_wakeup", lib.multi_wakeup, f) &&
               bind(handle, "curl_slist_append", lib.slist_append, f) &&
               bind(handle, "curl_slist_free_all", lib.slist_free_all, f) &&
               bind(handle, "curl_mime_init", lib.mime_init, f) &&
               bind(handle, "curl_mime_free", lib.mime_free, f) &&
               bind(handle, "curl_mime_addpart", lib.mime_addpart, f) &&
               bind(handle, "curl_mime_name", lib.mime_name, f) &&
               bind(handle, "curl_mime_filename", lib.mime_filename, f) &&
               bind(handle, "curl_mime_type", lib.mime_type, f) &&
               bind(handle, "curl_mime_data", lib.mime_data, f);
  // The handle stays open for the life of the process either way: what was
  // bound may be in use.
  if (!bound) return out;
  if (CURLcode code = lib.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    out.failure = std::string("the HTTP library did not start: ") + lib.easy_strerror(code);
    return out;
  }
  out.library = lib;
  return out;
}

}  // namespace

const CurlLibrary* curl_library(std::string* why) {
  static const Loaded loaded = load();
  if (!loaded.library && why) *why = loaded.failure;
  return loaded.library ? &*loaded.library : nullptr;
}

}  // namespace velmo
