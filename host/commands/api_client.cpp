#include "commands/api_client.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

#include "commands/curl_easy.hpp"
#include "commands/user_agent.hpp"

namespace velmo {
namespace {

std::atomic<long long> g_timeout_override_ms{-1};

struct Transfer {
  std::string body;
  long last_status = 0;
  bool head_done = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->body.append(data, size * count);
  return size * count;
}

// The head is complete at the empty line that ends a final (non-1xx) response head.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    size_t space = line.find(' ');
    t->last_status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
  } else if ((line == "\r\n" || line == "\n") && t->last_status >= 200) {
    t->head_done = true;
  }
  return size * count;
}

struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

}  // namespace

void override_api_timeout_for_testing(std::optional<std::chrono::milliseconds> limit) {
  g_timeout_override_ms = limit ? limit->count() : -1;
}

ApiClient api_client() {
  long long override_ms = g_timeout_override_ms;
  auto limit = override_ms >= 0 ? std::chrono::milliseconds(override_ms)
                                : std::chrono::milliseconds(API_TIMEOUT);
  return ApiClient(std::string(USER_AGENT), limit);
}

HttpRequest& accept_json(HttpRequest& request) {
  request.headers.push_back("Accept: application/json");
  return request;
}

HttpResult ApiClient::send(const HttpRequest& request,
                           std::optional<std::chrono::steady_clock::time_point> abandon_at) const {
  curl_init_once();
  CurlEasy curl(curl_easy_init());
  if (!curl) return {std::nullopt, "could not create an HTTP client"};
  CURL* c = curl.get();
  char error_text[CURL_ERROR_SIZE] = {0};
  Transfer transfer;

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  set_exchange(c, request.url, on_body, &transfer, on_header, &transfer);
  if (user_agent_) curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent_->c_str());

  std::optional<std::chrono::milliseconds> limit = limit_;
  if (abandon_at) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *abandon_at - std::chrono::steady_clock::now());
    left = std::max(left, std::chrono::milliseconds(1));
    limit = limit ? std::min(*limit, left) : left;
  }
  if (limit) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit->count()));

  curl_slist* raw_headers = nullptr;
  auto add_header = [&raw_headers](const std::string& h) {
    raw_headers = curl_slist_append(raw_headers, h.c_str());
  };
  for (const auto& h : request.headers) add_header(h);
  // Bodies go at once; no waiting for a "100 Continue" the server may never send.
  add_header("Expect:");
  std::string authorization;
  if (request.bearer_token) {
    authorization = "Authorization: Bearer " + *request.bearer_token;
    add_header(authorization);
  }
  if (request.json_body) add_header("Content-Type: application/json");
  CurlHeaderList headers(raw_headers);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  std::unique_ptr<curl_mime, MimeDeleter> mime;
  if (request.form) {
    mime.reset(curl_mime_init(c));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, request.form->field.c_str());
    curl_mime_filename(part, request.form->filename.c_str());
    curl_mime_type(part, request.form->content_type.c_str());
    curl_mime_data(part, request.form->bytes.data(), request.form->bytes.size());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    if (request.method != "POST")
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.json_body) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.json_body->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.json_body->data());
    if (request.method != "POST")
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    // No body and so no Content-Type or Content-Length.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(c);

  if (code != CURLE_OK && !transfer.head_done) {
    std::string error = error_text[0] ? error_text : curl_easy_strerror(code);
    return {std::nullopt, error};
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  HttpResponse response;
  response.status = static_cast<std::uint16_t>(status);
  response.body_complete = code == CURLE_OK;
  if (response.body_complete) response.body = std::move(transfer.body);
  return {std::move(response), {}};
}

}  // namespace velmo
