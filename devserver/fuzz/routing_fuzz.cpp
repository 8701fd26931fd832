// The stand-in's request routing: raw bytes read as an HTTP request the way
// the server reads one, then routed and answered by the demo service. Every
// request gets an answer with a real status; a request that found its route
// finds the same one again after its path is decoded and encoded anew.
#include <boost/asio/io_context.hpp>
#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app.hpp"
#include "fuzz_check.hpp"
#include "util.hpp"

namespace {

using namespace devserver;

constexpr char FUZZ_TOKEN[] = "fuzz-token";

App& service() {
  static boost::asio::io_context io;
  static std::unique_ptr<App> app = [] {
    Config config;
    config.seed = true;
    config.data_dir = VELMO_DEVSERVER_DATA_DIR;
    auto made = std::make_unique<App>(config, io);
    made->reset(true);
    return made;
  }();
  return *app;
}

// The demo store starts afresh now and then, so what one input wrote does
// not pile up for the rest of the run.
void refresh(App& app) {
  static unsigned runs = 0;
  if (runs++ % 1000 != 0) return;
  app.reset(true);
  std::lock_guard lock(app.store.mutex);
  app.store.sessions[FUZZ_TOKEN] = "u-ana";
}

std::string reencoded(const std::string& path) {
  std::string out;
  for (const std::string& part : split_path(path))
    out += "/" + percent_encode(percent_decode(part, false));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  App& app = service();
  refresh(app);

  http::request_parser<http::string_body> parser;
  parser.eager(true);
  parser.body_limit(64 * 1024);
  parser.header_limit(16 * 1024);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (ec || !parser.is_header_done()) return 0;
  if (!parser.is_done()) {
    parser.put_eof(ec);
    if (ec) return 0;
  }

  Request req;
  take_target(req, parser.get().target());
  req.raw = parser.release();
  req.remote = boost::asio::ip::make_address("127.0.0.1");
  const std::string path = req.path;

  bool path_known = false;
  Request probe = req;
  const Handler* handler = app.router.match(probe, path_known);
  for (const auto& [name, value] : probe.params) FUZZ_CHECK(!value.empty());

  std::optional<std::string> user;
  HttpResponse answer = app.dispatch(req, user);
  const unsigned status = answer.result_int();
  FUZZ_CHECK(status >= 100 && status <= 599);
  if (!handler) FUZZ_CHECK(status == (path_known ? 405u : 404u));

  if (handler) {
    Request again = probe;
    again.path = reencoded(path);
    bool known_again = false;
    FUZZ_CHECK(app.router.match(again, known_again) == handler);
    FUZZ_CHECK(again.params == probe.params);
  }
  return 0;
}
