// The loopback listeners: plain HTTP (API, site, feed, realtime, control) and
// HTTPS (presigned storage parts), both answering through App::dispatch.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace devserver {

class App;

class HttpServer {
 public:
  HttpServer(App& app, boost::asio::io_context& ioc);
  // Binds both listeners on 127.0.0.1; answers the bound ports. Throws on failure.
  std::pair<std::uint16_t, std::uint16_t> start(std::uint16_t http_port, std::uint16_t https_port,
                                                const std::string& cert_file,
                                                const std::string& key_file);
  // Closes the listeners; call once no thread runs the io_context.
  void stop();

 private:
  App& app_;
  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor http_acceptor_, https_acceptor_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
};

}  // namespace devserver
