#include "commands/updates/feed_client.hpp"

#include "platform/http_client.hpp"

namespace velmo::updates {
namespace {

// Redirects the release host may send, each to http or https only.
constexpr long kMaxRedirects = 5;
// Larger pieces: fewer writes, digest calls and progress events to the page.
constexpr long kPackagePiece = 256 * 1024;

HttpSettings client_settings(const FeedRequest& how) {
  HttpSettings settings;
  settings.connect_limit = how.connect_limit;
  if (how.total_limit.count() > 0) settings.total_limit = how.total_limit;
  if (how.stall_limit.count() > 0) settings.stall_limit = how.stall_limit;
  if (!how.user_agent.empty()) settings.user_agent = how.user_agent;
  settings.max_redirects = kMaxRedirects;
  return settings;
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
  HttpExchange exchange("GET", url);
  std::string body;
  exchange.on_data([&](std::string_view piece) {
    using Take = HttpExchange::Take;
    if (how.max_bytes && body.size() + piece.size() > how.max_bytes) return Take::stop;
    body.append(piece);
    return Take::take;
  });
  HttpExchange::Outcome outcome = HttpClient(client_settings(how)).perform(exchange);
  if (!exchange.head()) return reply;
  reply.status = exchange.head()->status;
  reply.end =
      outcome == HttpExchange::Outcome::complete ? FeedReply::End::whole : FeedReply::End::broken;
  reply.body = std::move(body);
  return reply;
}

PackageDownload download_package(
    const std::string& url, const FeedRequest& how,
    const std::function<bool(std::string_view)>& keep,
    const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>& progress) {
  using End = PackageDownload::End;
  PackageDownload result;
  if (!web_address(url)) {
    result.end = End::refused_url;
    return result;
  }
  HttpSettings settings = client_settings(how);
  settings.receive_buffer = kPackagePiece;
  HttpExchange exchange("GET", url);
  std::optional<std::uint64_t> total;
  End stopped = End::complete;
  exchange.on_head([&](const HttpHead& head) {
    // A redirect that reaches us leads off the web: http and https only.
    if (head.status >= 300 && head.status < 400 && head.header("location")) {
      stopped = End::refused_url;
      return false;
    }
    // Only a 200 answer carries the package; nothing else is kept.
    if (head.status != 200) return false;
    total = head.content_length();
    if (how.max_bytes && total && *total > how.max_bytes) {
      stopped = End::too_large;
      return false;
    }
    return true;
  });
  exchange.on_data([&](std::string_view piece) {
    using Take = HttpExchange::Take;
    if (how.max_bytes && result.got + piece.size() > how.max_bytes) {
      stopped = End::too_large;
      return Take::stop;
    }
    if (!keep(piece)) {
      stopped = End::sink_failed;
      return Take::stop;
    }
    result.got += piece.size();
    progress(result.got, total);
    return Take::take;
  });
  HttpExchange::Outcome outcome = HttpClient(std::move(settings)).perform(exchange);
  if (!exchange.head()) {
    result.end = End::unreachable;
    return result;
  }
  result.status = exchange.head()->status;
  if (stopped != End::complete) {
    result.end = stopped;
  } else if (result.status != 200) {
    result.end = End::status;
  } else {
    // The body is whole only when every announced byte came.
    bool whole = outcome == HttpExchange::Outcome::complete && (!total || result.got == *total);
    result.end = whole ? End::complete : End::broken;
  }
  return result;
}

}  // namespace velmo::updates
