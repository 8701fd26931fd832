#pragma once

#include <functional>
#include <memory>

#include "framework/http_client.hpp"

namespace velmo {

// Hands the exchange to the process's one network thread, which runs every
// exchange of every client; `done` is called once, on that thread, when it
// has ended.
void start_on_network_thread(const HttpSettings& settings, std::shared_ptr<HttpExchange> exchange,
                             std::function<void(HttpExchange::Outcome)> done);

}  // namespace velmo
