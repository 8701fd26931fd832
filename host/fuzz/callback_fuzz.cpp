// The sign-in listener's reading of a request, as the bytes arrive from the
// socket: the first byte of the input says how much of the rest the one read
// delivers (a partial read), and that read lands in the listener's
// zero-filled buffer. Whatever is not this flow's callback gets exactly the
// 64-byte refusal; a callback is decided by its first line alone.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/auth/browser_sign_in.hpp"
#include "fuzz_check.hpp"

namespace {

constexpr std::string_view FLOW_STATE =
    "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

velmo::CallbackAnswer read_once(std::string_view arriving, std::size_t delivered) {
  std::array<char, velmo::CALLBACK_BUFFER_SIZE> buffer{};
  const std::size_t length = std::min({delivered, arriving.size(), buffer.size()});
  std::memcpy(buffer.data(), arriving.data(), length);
  return velmo::answer_callback_request(std::string_view(buffer.data(), length), FLOW_STATE);
}

bool same(const velmo::CallbackAnswer& a, const velmo::CallbackAnswer& b) {
  if (a.reply != b.reply || a.own.has_value() != b.own.has_value()) return false;
  return !a.own || (a.own->code == b.own->code && a.own->state == b.own->state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view arriving(reinterpret_cast<const char*>(data) + 1, size - 1);
  // 255 means the whole request came in one piece.
  const std::size_t delivered = data[0] == 255 ? arriving.size() : arriving.size() * data[0] / 255;
  const velmo::CallbackAnswer answer = read_once(arriving, delivered);
  const std::string_view first_read = arriving.substr(0, std::min(delivered, arriving.size()));

  const std::string refusal = velmo::REFUSAL_REPLY;
  if (answer.own) {
    FUZZ_CHECK(answer.reply.empty() && answer.own->state == FLOW_STATE);
    FUZZ_CHECK(velmo::is_sign_in_value(answer.own->code));
  } else if (answer.reply == refusal) {
    FUZZ_CHECK(refusal.size() == 64);
  } else {
    // The page for another flow's callback, with its length declared right.
    const std::size_t head_end = answer.reply.find("\r\n\r\n");
    FUZZ_CHECK(answer.reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && head_end != std::string::npos);
    const std::string body = answer.reply.substr(head_end + 4);
    FUZZ_CHECK(answer.reply.find("Content-Length: " + std::to_string(body.size()) + "\r\n") !=
               std::string::npos);
  }

  // A callback taken is taken again when written out plainly.
  if (auto callback = velmo::parse_callback(first_read.substr(0, velmo::CALLBACK_BUFFER_SIZE))) {
    FUZZ_CHECK(velmo::is_sign_in_value(callback->code) && velmo::is_sign_in_value(callback->state));
    const std::string plain =
        "GET /callback?code=" + callback->code + "&state=" + callback->state + " HTTP/1.1\r\n\r\n";
    auto again = velmo::parse_callback(plain);
    FUZZ_CHECK(again && again->code == callback->code && again->state == callback->state);
  }

  // Once the first line is in, what follows it changes nothing.
  if (first_read.substr(0, velmo::CALLBACK_BUFFER_SIZE).find('\n') != std::string_view::npos)
    FUZZ_CHECK(same(answer, read_once(arriving, arriving.size())));
  return 0;
}
