// Faults that tests script on a route: a status, a delay, a body broken off,
// sent slowly or without end, an answer without Content-Length or longer
// than it says, no answer at all, a body read slowly, headers taken from or
// added to the answer.
#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct Fault {
  int id = 0;
  std::string method;  // empty: any method
  std::string path;    // exact path, or a prefix when it ends in "*"
  int times = -1;      // requests still to affect; -1: until cleared
  std::optional<int> status;
  std::optional<std::string> body;  // body of a scripted status (JSON or text)
  int delay_ms = 0;
  std::optional<std::size_t> break_after;  // send only this many body bytes, then close
  std::optional<std::size_t> stall_after;  // send this many body bytes, then nothing more
  std::optional<std::size_t> reset_after;  // send this many body bytes, then reset the connection
  bool no_content_length = false;
  bool endless = false;  // the body again and again, chunked, until the client goes
  std::optional<std::uint64_t> bytes_per_second;  // send the body no faster than this
  // Bytes sent after the whole body, beyond its Content-Length, on a
  // connection that stays open; the request is logged once they are out.
  std::optional<std::string> overrun;
  bool no_answer = false;
  bool close_unanswered = false;  // the connection closes at once, with no answer
  std::optional<std::size_t> read_bytes_per_second;  // read the request body no faster
  std::vector<std::string> strip_headers;            // lower-case names removed from the answer
  std::vector<std::pair<std::string, std::string>> add_headers;  // set on the answer

  nlohmann::json to_json() const;
  static Fault from_json(const nlohmann::json& j);  // throws ApiFailure on bad input
  bool matches(const std::string& method, const std::string& path) const;
};

class FaultTable {
 public:
  int add(Fault fault);
  bool remove(int id);
  void clear();
  nlohmann::json list() const;
  // The first fault that matches, counted as used.
  std::optional<Fault> take(const std::string& method, const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  int next_id_ = 1;
};

}  // namespace devserver
