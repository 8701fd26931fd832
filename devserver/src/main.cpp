// velmo-devserver: a local stand-in of the chat service for running and testing the client.
#include "app.hpp"
#include "http_server.hpp"

#include <boost/asio/signal_set.hpp>

#include <cstdlib>
#include <iostream>
#include <thread>

#ifndef VELMO_DEVSERVER_DATA_DIR
#define VELMO_DEVSERVER_DATA_DIR "testdata"
#endif

namespace {

void usage() {
  std::cout
      << "usage: velmo-devserver [--port N] [--https-port N] [--seed] [--auto-sign-in EMAIL]\n"
         "                       [--data-dir DIR] [--ping-ms N] [--part-size BYTES]\n"
         "                       [--part-threshold BYTES] [--threads N]\n"
         "       velmo-devserver --print-release-pubkey [--data-dir DIR]\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace devserver;
  Config config;
  config.data_dir = VELMO_DEVSERVER_DATA_DIR;
  int threads = 4;
  bool print_pubkey = false;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        return argv[++i];
      };
      auto port = [&]() {
        int p = std::stoi(value());
        if (p < 0 || p > 65535) throw std::invalid_argument("not a port");
        return static_cast<std::uint16_t>(p);
      };
      if (arg == "--port")
        config.port = port();
      else if (arg == "--https-port")
        config.https_port = port();
      else if (arg == "--seed")
        config.seed = true;
      else if (arg == "--auto-sign-in")
        config.auto_sign_in = value();
      else if (arg == "--data-dir")
        config.data_dir = value();
      else if (arg == "--ping-ms")
        config.ping_ms = std::max(10, std::stoi(value()));
      else if (arg == "--part-size")
        config.part_size = std::max(1ull, std::stoull(value()));
      else if (arg == "--part-threshold")
        config.part_threshold = std::stoull(value());
      else if (arg == "--threads")
        threads = std::max(1, std::stoi(value()));
      else if (arg == "--print-release-pubkey")
        print_pubkey = true;
      else if (arg == "--help" || arg == "-h") {
        usage();
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + arg);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "velmo-devserver: " << e.what() << "\n";
    usage();
    return 2;
  }

  boost::asio::io_context ioc;
  App app(config, ioc);
  if (auto error = app.release.load(config.data_dir)) {
    std::cerr << "velmo-devserver: " << *error << "\n";
    return 1;
  }
  if (print_pubkey) {
    std::cout << app.release.public_key_base64() << std::endl;
    return 0;
  }
  app.reset(config.seed);

  HttpServer server(app, ioc);
  // Installed before the ports are announced, so a prompt SIGTERM still stops cleanly.
  boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  // The listeners close once every thread has left the loop: acceptors are not thread-safe.
  signals.async_wait([&](const boost::system::error_code&, int) { ioc.stop(); });
  try {
    auto [http_port, https_port] =
        server.start(config.port, config.https_port, config.data_dir + "/tls/cert.pem",
                     config.data_dir + "/tls/key.pem");
    app.http_port = http_port;
    app.https_port = https_port;
    std::cout << "listening on 127.0.0.1:" << http_port << "\n"
              << "https listening on 127.0.0.1:" << https_port << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "velmo-devserver: cannot listen: " << e.what() << "\n";
    return 1;
  }
  app.start_clock();

  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
  ioc.run();
  for (auto& t : pool) t.join();
  server.stop();
  return 0;
}
