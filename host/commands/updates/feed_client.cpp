#include "commands/updates/feed_client.hpp"

#include "commands/curl_easy.hpp"

namespace velmo::updates {
namespace {

// What both kinds of request share while curl runs.
struct Exchange {
  CURL* easy = nullptr;
  bool head_done = false;  // a final (not 1xx, not a followed 3xx) head arrived
  long status = 0;
};

std::size_t on_head_line(char* line, std::size_t size, std::size_t n, void* data) {
  auto* ex = static_cast<Exchange*>(data);
  std::string_view text(line, size * n);
  if (text == "\r\n" || text == "\n") {
    long code = 0;
    curl_easy_getinfo(ex->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200 && (code < 300 || code >= 400)) {
      ex->head_done = true;
      ex->status = code;
    }
  }
  return size * n;
}

CurlEasy prepare(const std::string& url, const FeedRequest& how, Exchange& ex,
                 curl_write_callback on_body, void* body_data) {
  curl_init_once();
  CurlEasy easy(curl_easy_init());
  if (!easy) return easy;
  ex.easy = easy.get();
  set_exchange(easy.get(), url, on_body, body_data, on_head_line, &ex);
  curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(how.connect_limit.count()));
  if (how.total_limit.count() > 0)
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, static_cast<long>(how.total_limit.count()));
  if (how.stall_limit.count() > 0) {
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(how.stall_limit.count()));
  }
  if (!how.user_agent.empty())
    curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, how.user_agent.c_str());
  if (how.max_bytes > 0)
    curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(how.max_bytes));
  return easy;
}

struct SmallBody {
  Exchange ex;
  std::uint64_t max = 0;
  std::string body;
};

std::size_t on_small_body(char* data, std::size_t size, std::size_t n, void* self) {
  auto* b = static_cast<SmallBody*>(self);
  std::size_t bytes = size * n;
  if (b->max && b->body.size() + bytes > b->max) return 0;
  b->body.append(data, bytes);
  return bytes;
}

struct PackageBody {
  Exchange ex;
  const FeedRequest* how = nullptr;
  const std::function<bool(std::string_view)>* keep = nullptr;
  const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>* progress = nullptr;
  std::uint64_t got = 0;
  PackageDownload::End stopped = PackageDownload::End::complete;
};

std::size_t on_package_body(char* data, std::size_t size, std::size_t n, void* self) {
  auto* p = static_cast<PackageBody*>(self);
  std::size_t bytes = size * n;
  if (p->ex.status != 200) {
    // Only a 200 answer carries the package; nothing else is kept.
    p->stopped = PackageDownload::End::status;
    return 0;
  }
  if (p->how->max_bytes && p->got + bytes > p->how->max_bytes) {
    p->stopped = PackageDownload::End::too_large;
    return 0;
  }
  if (!(*p->keep)(std::string_view(data, bytes))) {
    p->stopped = PackageDownload::End::sink_failed;
    return 0;
  }
  p->got += bytes;
  curl_off_t length = -1;
  curl_easy_getinfo(p->ex.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  (*p->progress)(p->got, length >= 0
                             ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                             : std::nullopt);
  return bytes;
}

}  // namespace

bool web_address(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

FeedReply fetch_feed_file(const std::string& url, const FeedRequest& how) {
  FeedReply reply;
  if (!web_address(url)) return reply;
  SmallBody body;
  body.max = how.max_bytes;
  CurlEasy easy = prepare(url, how, body.ex, on_small_body, &body);
  if (!easy) return reply;
  CURLcode rc = curl_easy_perform(easy.get());
  reply.status = body.ex.status;
  if (!body.ex.head_done) {
    reply.end = FeedReply::End::unreachable;
  } else {
    reply.end = rc == CURLE_OK ? FeedReply::End::whole : FeedReply::End::broken;
    reply.body = std::move(body.body);
  }
  return reply;
}

PackageDownload download_package(
    const std::string& url, const FeedRequest& how,
    const std::function<bool(std::string_view)>& keep,
    const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>& progress) {
  PackageDownload result;
  if (!web_address(url)) {
    result.end = PackageDownload::End::refused_url;
    return result;
  }
  PackageBody body;
  body.how = &how;
  body.keep = &keep;
  body.progress = &progress;
  CurlEasy easy = prepare(url, how, body.ex, on_package_body, &body);
  if (!easy) return result;
  // Larger pieces: fewer writes, digest calls and progress events to the page.
  curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, 256L * 1024);
  CURLcode rc = curl_easy_perform(easy.get());
  result.status = body.ex.status;
  result.got = body.got;
  using End = PackageDownload::End;
  if (rc == CURLE_FILESIZE_EXCEEDED) {
    result.end = End::too_large;
  } else if (!body.ex.head_done) {
    result.end = rc == CURLE_UNSUPPORTED_PROTOCOL ? End::refused_url : End::unreachable;
  } else if (body.ex.status != 200) {
    result.end = End::status;
  } else if (body.stopped != End::complete) {
    result.end = body.stopped;
  } else {
    result.end = rc == CURLE_OK ? End::complete : End::broken;
  }
  return result;
}

}  // namespace velmo::updates
