#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::testing {

// One request as a small loopback server saw it.
struct SeenRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
};

// A scripted HTTP/1.1 server on 127.0.0.1 (a free port). Each request gets
// the raw bytes the script returns, then the connection closes, so a test
// can send any head, break a body off or answer nothing.
class LoopbackServer {
 public:
  using Script = std::function<std::string(const SeenRequest&)>;
  explicit LoopbackServer(Script script);
  ~LoopbackServer();

  // From now on each connection stays open after its reply (which may be
  // empty, or a head and part of a body) until `release`, or until the
  // server goes: a service that falls silent.
  void hold_connections();
  void release();

  std::uint16_t port() const;
  std::string base() const;  // "http://127.0.0.1:PORT"
  std::vector<SeenRequest> requests() const;

  // A complete response with a Content-Length, headers in the given order.
  static std::string response(int status,
                              const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& body);
  // Serves `file` as the service would: whole, or the asked "bytes=A-B" as a 206.
  static Script ranged_file(std::string file, std::string type = "text/plain");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::testing
