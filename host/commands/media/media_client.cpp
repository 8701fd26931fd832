#include "commands/media/media_client.hpp"

#include <functional>
#include <mutex>

#include "commands/media/account_media.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/text.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

namespace velmo {

namespace {

const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

// Stops `exchange` once the web view lets `life`'s request go, until the
// answer is called with the exchange's end.
class StopWhenLetGo {
 public:
  StopWhenLetGo(std::shared_ptr<RequestLife> life, const HttpExchange& exchange)
      : life_(std::move(life)) {
    if (!life_) return;
    std::weak_ptr<HttpControl> control = exchange.control();
    id_ = life_->on_gone([control] {
      if (auto c = control.lock()) c->cancel();
    });
  }
  // The exchange has ended: nothing more to stop.
  void ended() const {
    if (life_) life_->forget(id_);
  }

 private:
  std::shared_ptr<RequestLife> life_;
  std::uint64_t id_ = 0;
};

}  // namespace

const std::string* UpstreamResponse::header(std::string_view name) const {
  return find_header(headers, name);
}

const std::string* UpstreamStream::header(std::string_view name) const {
  return find_header(headers, name);
}

const HttpClient& media_client() {
  // A function-local static: built once even when the first requests arrive together.
  static const HttpClient client([] {
    HttpSettings settings;
    settings.user_agent = USER_AGENT;
    settings.connect_limit = MEDIA_CONNECT_LIMIT;
    settings.lowest_rate = MEDIA_LOWEST_RATE;
    settings.reuse_connections = true;
    // The library hands a body over a receive buffer at a time: one piece in
    // hand, as a pipe's reservation counts it, in as few hand-overs as that.
    settings.receive_buffer = static_cast<long>(PIPE_PIECE);
    return settings;
  }());
  return client;
}

std::optional<std::uint64_t> declared_body_length(const UpstreamResponse& response) {
  return declared_length(response.status, response.headers);
}

std::optional<std::uint64_t> declared_length(int status, const HeaderList& headers) {
  if (const std::string* length = find_header(headers, "content-length"))
    return parse_decimal(*length);
  const std::string* range = find_header(headers, "content-range");
  if (status != 206 || !range) return std::nullopt;
  // "bytes FIRST-LAST/TOTAL"
  std::string_view text = *range;
  if (text.substr(0, 6) != "bytes ") return std::nullopt;
  text.remove_prefix(6);
  size_t dash = text.find('-'), slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
    return std::nullopt;
  auto first = parse_decimal(text.substr(0, dash));
  auto last = parse_decimal(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return *last - *first + 1;
}

bool body_whole(const UpstreamResponse& response) {
  if (!response.body_read) return false;
  auto length = declared_body_length(response);
  return !length || *length == response.body.size();
}

Task<std::optional<UpstreamResponse>> media_get(App& app, std::string media_path, UpstreamAsk ask,
                                                std::uint64_t max_body,
                                                std::shared_ptr<RequestLife> life) {
  auto exchange = std::make_shared<HttpExchange>("GET", service_config(app).api_base + media_path);
  for (const auto& [name, value] : ask.headers) exchange->add_header(name, value);
  auto body = std::make_shared<std::string>();
  auto too_long = std::make_shared<bool>(false);
  exchange->on_data([body, too_long, max_body](std::string_view piece) {
    if (body->size() + piece.size() > max_body) {
      *too_long = true;
      return HttpExchange::Take::stop;
    }
    body->append(piece);
    return HttpExchange::Take::take;
  });
  const StopWhenLetGo stop(std::move(life), *exchange);
  HttpExchange::Outcome outcome = co_await media_client().send(exchange);
  stop.ended();
  if (!exchange->head()) co_return std::nullopt;
  UpstreamResponse response;
  response.status = static_cast<int>(exchange->head()->status);
  response.headers = exchange->head()->headers;
  response.body_read = outcome == HttpExchange::Outcome::complete && !*too_long;
  response.account_epoch = ask.account_epoch;
  if (response.body_read) response.body = std::move(*body);
  co_return response;
}

Task<std::optional<UpstreamStream>> media_open(App& app, std::string media_path, UpstreamAsk ask,
                                               std::shared_ptr<BodyPipe> pipe,
                                               std::shared_ptr<RequestLife> life) {
  auto exchange = std::make_shared<HttpExchange>("GET", service_config(app).api_base + media_path);
  for (const auto& [name, value] : ask.headers) exchange->add_header(name, value);

  // The head, or its absence, is handed to the waiting coroutine once.
  struct Waiting {
    std::mutex mutex;
    std::function<void(std::optional<HttpHead>)> resume;
  };
  auto waiting = std::make_shared<Waiting>();
  auto hand_over = [waiting](std::optional<HttpHead> head) {
    std::function<void(std::optional<HttpHead>)> resume;
    {
      std::lock_guard lock(waiting->mutex);
      resume = std::move(waiting->resume);
    }
    if (resume) resume(std::move(head));
  };
  exchange->on_head([pipe, hand_over](const HttpHead& head) {
    if (auto length = declared_length(static_cast<int>(head.status), head.headers))
      pipe->expect(*length);
    hand_over(head);
    return true;
  });
  exchange->on_data([pipe](std::string_view piece) {
    switch (pipe->push(piece)) {
      case BodyPipe::Push::taken:
        return HttpExchange::Take::take;
      case BodyPipe::Push::full:
        return HttpExchange::Take::pause;
      case BodyPipe::Push::gone:
        break;
    }
    return HttpExchange::Take::stop;
  });
  std::weak_ptr<HttpControl> control = exchange->control();
  pipe->on_room([control] {
    if (auto c = control.lock()) c->wake();
  });
  pipe->on_reader_gone([control] {
    if (auto c = control.lock()) c->cancel();
  });

  auto initiation = [&](auto handler) {
    auto resume = std::make_shared<decltype(handler)>(std::move(handler));
    waiting->resume = [resume](std::optional<HttpHead> head) {
      resume_with(resume, std::move(head));
    };
    auto stop = std::make_shared<StopWhenLetGo>(life, *exchange);
    media_client().start(exchange, [pipe, hand_over, stop](HttpExchange::Outcome outcome) {
      stop->ended();
      if (outcome == HttpExchange::Outcome::complete)
        pipe->finish();
      else
        pipe->fail();
      hand_over(std::nullopt);
    });
  };
  std::optional<HttpHead> head =
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                           void(std::optional<HttpHead>)>(
          initiation, boost::asio::use_awaitable);
  if (!head) co_return std::nullopt;
  UpstreamStream stream;
  stream.status = static_cast<int>(head->status);
  stream.headers = std::move(head->headers);
  stream.account_epoch = ask.account_epoch;
  stream.length = declared_length(stream.status, stream.headers);
  co_return stream;
}

Task<UpstreamAsk> upstream_ask(App& app, std::optional<std::string> range) {
  UpstreamAsk ask;
  ask.account_epoch = media_account_epoch(app);
  if (auto token = co_await read_token(app))
    ask.headers.emplace_back("authorization", "Bearer " + *token);
  if (range) ask.headers.emplace_back("range", *range);
  co_return ask;
}

std::string upstream_content_type(const UpstreamResponse& response) {
  return upstream_content_type(response.headers);
}

std::string upstream_content_type(const HeaderList& headers) {
  const std::string* type = find_header(headers, "content-type");
  if (type && is_visible_ascii(*type)) return *type;
  return "application/octet-stream";
}

}  // namespace velmo
