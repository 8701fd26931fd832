// One exchange as its owner describes it, and the control other threads
// reach it through.
#include "framework/http_client.hpp"

#include "framework/encoding.hpp"

namespace velmo {

const std::string* HttpHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

std::optional<std::uint64_t> HttpHead::content_length() const {
  const std::string* value = header("content-length");
  if (!value || value->empty() || value->size() > 19 ||
      value->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(*value);
}

void HttpControl::cancel() {
  std::function<void(bool)> notify;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    notify = notify_;
  }
  if (notify) notify(true);
}

void HttpControl::wake() {
  std::function<void(bool)> notify;
  {
    std::lock_guard lock(mutex_);
    notify = notify_;
  }
  if (notify) notify(false);
}

bool HttpControl::cancelled() {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

HttpExchange::HttpExchange(std::string method, std::string url)
    : method_(std::move(method)), url_(encode_url(url)) {}

void HttpExchange::add_header(std::string_view name, std::string_view value) {
  header_lines_.push_back(std::string(name) + ": " + std::string(value));
}

void HttpExchange::set_bearer(const std::string& token) {
  bearer_ = token;
}

void HttpExchange::set_body(std::string bytes, std::optional<std::string> content_type) {
  fixed_body_ = std::move(bytes);
  body_type_ = std::move(content_type);
}

void HttpExchange::set_form(FormFile file) {
  form_ = std::move(file);
}

void HttpExchange::stream_body(std::uint64_t length, std::unique_ptr<BodySource> source) {
  source_length_ = length;
  source_ = std::move(source);
}

void HttpExchange::on_head(std::function<bool(const HttpHead&)> handler) {
  head_handler_ = std::move(handler);
}

void HttpExchange::on_data(std::function<Take(std::string_view)> handler) {
  data_handler_ = std::move(handler);
}

}  // namespace velmo
