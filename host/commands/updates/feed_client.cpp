#include "commands/updates/feed_client.hpp"

#include <memory>

#include "framework/body_inbox.hpp"
#include "framework/http_client.hpp"
#include "framework/text.hpp"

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

Task<FeedReply> fetch_feed_file(std::string url, FeedRequest how) {
  FeedReply reply;
  if (!is_http_url(url)) co_return reply;
  auto exchange = std::make_shared<HttpExchange>("GET", url);
  auto body = std::make_shared<std::string>();
  exchange->on_data([body, max = how.max_bytes](std::string_view piece) {
    using Take = HttpExchange::Take;
    if (max && body->size() + piece.size() > max) return Take::stop;
    body->append(piece);
    return Take::take;
  });
  const HttpClient client(client_settings(how));
  HttpExchange::Outcome outcome = co_await client.send(exchange);
  if (!exchange->head()) co_return reply;
  reply.status = exchange->head()->status;
  reply.end =
      outcome == HttpExchange::Outcome::complete ? FeedReply::End::whole : FeedReply::End::broken;
  reply.body = std::move(*body);
  co_return reply;
}

namespace {

// What the network thread learns of a package download, read by the task
// once the exchange has ended.
struct PackageHead {
  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  PackageDownload::End stopped = PackageDownload::End::complete;
};

}  // namespace

Task<PackageDownload> download_package(
    std::string url, FeedRequest how, std::function<bool(std::string_view)> keep,
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress) {
  using End = PackageDownload::End;
  PackageDownload result;
  if (!is_http_url(url)) {
    result.end = End::refused_url;
    co_return result;
  }
  HttpSettings settings = client_settings(how);
  settings.receive_buffer = kPackagePiece;
  auto exchange = std::make_shared<HttpExchange>("GET", url);
  auto head = std::make_shared<PackageHead>();
  auto inbox = std::make_shared<BodyInbox>();
  exchange->on_head([head, max = how.max_bytes](const HttpHead& answer) {
    // A redirect that reaches us leads off the web: http and https only.
    if (answer.status >= 300 && answer.status < 400 && answer.header("location")) {
      head->stopped = End::refused_url;
      return false;
    }
    // Only a 200 answer carries the package; nothing else is kept.
    if (answer.status != 200) return false;
    head->total = answer.content_length();
    if (max && head->total && *head->total > max) {
      head->stopped = End::too_large;
      return false;
    }
    return true;
  });
  exchange->on_data([head, inbox, max = how.max_bytes](std::string_view piece) {
    if (max && head->received + piece.size() > max) {
      head->stopped = End::too_large;
      return HttpExchange::Take::stop;
    }
    HttpExchange::Take take = inbox->offer(piece);
    if (take == HttpExchange::Take::take) head->received += piece.size();
    return take;
  });
  HttpClient(std::move(settings)).start(exchange, [inbox](HttpExchange::Outcome outcome) {
    inbox->end(outcome);
  });
  HttpControl& control = *exchange->control();

  // Pieces are kept until one is refused; after that the rest of the body
  // is drained unkept until the exchange has ended.
  bool keeping = true;
  BodyInbox::Batch batch = co_await inbox->next(control);
  for (; !batch.ended; batch = co_await inbox->next(control)) {
    if (!keeping || batch.pieces.empty()) continue;
    auto keep_batch = [&] {
      for (const auto& piece : batch.pieces)
        if (!keep(piece)) return false;
      return true;
    };
    if (!co_await on_blocking_pool(keep_batch)) {
      keeping = false;
      control.cancel();
      continue;
    }
    for (const auto& piece : batch.pieces) {
      result.got += piece.size();
      progress(result.got, head->total);
    }
  }

  if (!exchange->head()) {
    result.end = End::unreachable;
    co_return result;
  }
  result.status = exchange->head()->status;
  if (!keeping) {
    result.end = End::sink_failed;
  } else if (head->stopped != End::complete) {
    result.end = head->stopped;
  } else if (result.status != 200) {
    result.end = End::status;
  } else {
    // The body is whole only when every announced byte came.
    bool whole = *batch.ended == HttpExchange::Outcome::complete &&
                 (!head->total || result.got == *head->total);
    result.end = whole ? End::complete : End::broken;
  }
  co_return result;
}

}  // namespace velmo::updates
