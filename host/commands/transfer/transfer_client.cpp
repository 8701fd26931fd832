#include "commands/transfer/transfer_client.hpp"

#include "commands/curl_easy.hpp"
#include "commands/transfer/settings.hpp"
#include "commands/user_agent.hpp"

namespace velmo::transfer {
namespace {

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

}  // namespace

EasyHandle transfer_client() {
  curl_init_once();
  EasyHandle easy(curl_easy_init());
  if (!easy) return easy;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_USERAGENT, USER_AGENT);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 20000L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  std::string ca = transfer_settings().extra_ca_file;
  if (!ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  return easy;
}

void TransferControl::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

void TransferControl::wake() {
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(multi_);
}

bool TransferControl::cancelled() {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void TransferControl::attach(CURLM* multi) {
  std::lock_guard lock(mutex_);
  multi_ = multi;
}

void TransferControl::detach() {
  std::lock_guard lock(mutex_);
  multi_ = nullptr;
}

std::optional<std::uint64_t> ResponseHead::content_length() const {
  const std::string* value = header("content-length");
  if (!value || value->empty() || value->size() > 19 ||
      value->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(*value);
}

Transfer::Transfer(EasyHandle easy, const std::string& url) : easy_(std::move(easy)), url_(url) {
  // The client sends only what the request names: no Accept of its own and
  // no wait for "100 Continue" before a body.
  headers_ = curl_slist_append(headers_, "Accept:");
  headers_ = curl_slist_append(headers_, "Expect:");
}

Transfer::~Transfer() {
  curl_slist_free_all(headers_);
}

void Transfer::put(std::uint64_t length, std::unique_ptr<BodySource> body) {
  body_ = std::move(body);
  curl_easy_setopt(easy_.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy_.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(length));
  curl_easy_setopt(easy_.get(), CURLOPT_READFUNCTION, &Transfer::read_cb);
  curl_easy_setopt(easy_.get(), CURLOPT_READDATA, this);
}

void Transfer::add_header(const std::string& line) {
  headers_ = curl_slist_append(headers_, line.c_str());
}

void Transfer::on_head(std::function<bool(const ResponseHead&)> handler) {
  head_handler_ = std::move(handler);
}

void Transfer::on_data(std::function<bool(std::string_view)> handler) {
  data_handler_ = std::move(handler);
}

std::size_t Transfer::read_cb(char* out, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  if (!t->body_) return 0;
  BodySource::Pull pull = t->body_->pull(out, size * n);
  switch (pull.status) {
    case BodySource::Status::data:
      return pull.size;
    case BodySource::Status::end:
      return 0;
    case BodySource::Status::wait:
      t->body_paused_ = true;
      return CURL_READFUNC_PAUSE;
    case BodySource::Status::fail:
      break;
  }
  return CURL_READFUNC_ABORT;
}

std::size_t Transfer::header_cb(char* line, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::string_view text(line, size * n);
  if (text.rfind("HTTP/", 0) == 0) {
    t->pending_ = ResponseHead{};
    return size * n;
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    long status = 0;
    curl_easy_getinfo(t->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return size * n;  // an interim answer
    t->pending_.status = status;
    t->head_ = t->pending_;
    if (t->head_handler_ && !t->head_handler_(*t->head_)) {
      t->stopped_by_handler_ = true;
      return 0;
    }
    return size * n;
  }
  if (auto field = split_header_line(text)) t->pending_.headers[field->first] = field->second;
  return size * n;
}

std::size_t Transfer::write_cb(char* data, std::size_t size, std::size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  if (t->data_handler_ && !t->data_handler_(std::string_view(data, size * n))) {
    t->stopped_by_handler_ = true;
    return 0;
  }
  return size * n;
}

Transfer::Outcome Transfer::run() {
  CURL* h = easy_.get();
  if (!h) return Outcome::failed;
  curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::header_cb);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write_cb);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);

  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return Outcome::failed;
  curl_multi_add_handle(multi.get(), h);
  control_->attach(multi.get());

  Outcome outcome = Outcome::failed;
  bool done = false;
  while (!done) {
    if (control_->cancelled()) {
      outcome = Outcome::cancelled;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      done = true;
      outcome = msg->data.result == CURLE_OK ? Outcome::complete : Outcome::failed;
    }
    if (done || running == 0) break;
    curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    if (body_paused_) {
      // Ask the body again; it pauses once more when it still has nothing.
      body_paused_ = false;
      curl_easy_pause(h, CURLPAUSE_CONT);
    }
  }
  control_->detach();
  curl_multi_remove_handle(multi.get(), h);
  if (control_->cancelled()) outcome = Outcome::cancelled;
  // The request lets go of its body as soon as it ends.
  body_.reset();
  return outcome;
}

}  // namespace velmo::transfer
