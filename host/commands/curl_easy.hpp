#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmo {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// libcurl's process-wide set-up; every client calls it before its first handle.
void curl_init_once();

// What every single exchange of the host's clients shares: no signals (the
// clients run on worker threads), http and https only, the body and the head
// lines handed to the given callbacks.
void set_exchange(CURL* easy, const std::string& url, curl_write_callback on_body, void* body_data,
                  curl_write_callback on_header, void* header_data);

// A "Name: value" head line as a lower-case name and a value without the
// surrounding blanks; nullopt for a line without a colon.
std::optional<std::pair<std::string, std::string>> split_header_line(std::string_view line);

}  // namespace velmo
