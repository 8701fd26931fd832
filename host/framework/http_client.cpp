// The client's ways to run an exchange: with a callback, awaited by a
// coroutine, or waited for on the calling thread.
#include "framework/http_client.hpp"

#include "framework/http_engine.hpp"
#include "framework/runtime.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <future>

namespace velmo {

void HttpClient::start(std::shared_ptr<HttpExchange> exchange,
                       std::function<void(HttpExchange::Outcome)> done) const {
  start_on_network_thread(settings_, std::move(exchange), std::move(done));
}

boost::asio::awaitable<HttpExchange::Outcome> HttpClient::send(
    std::shared_ptr<HttpExchange> exchange) const {
  using Outcome = HttpExchange::Outcome;
  auto initiation = [this, exchange](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    start(exchange, [waiting](Outcome outcome) { resume_with(waiting, outcome); });
  };
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                 void(Outcome)>(initiation,
                                                                boost::asio::use_awaitable);
}

HttpExchange::Outcome HttpClient::perform(HttpExchange& exchange) const {
  // The exchange stays the caller's: the engine holds it only until done.
  std::shared_ptr<HttpExchange> borrowed(&exchange, [](HttpExchange*) {});
  std::promise<HttpExchange::Outcome> ended;
  std::future<HttpExchange::Outcome> outcome = ended.get_future();
  start(borrowed, [&ended](HttpExchange::Outcome o) { ended.set_value(o); });
  return outcome.get();
}

}  // namespace velmo
