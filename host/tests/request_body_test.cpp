// The bodies of requests to the program's schemes: how much each kind may
// hold, and what the page hears when one is refused.
#include <gtest/gtest.h>

#include "framework/ipc_protocol.hpp"
#include "framework/request_body.hpp"

namespace velmo {
namespace {

SchemeRequest request_of(const std::string& content_type) {
  SchemeRequest request;
  request.method = "POST";
  if (!content_type.empty()) request.headers["content-type"] = content_type;
  return request;
}

// Feeds `size` bytes in pieces of at most 1 MiB; the last step taken.
RequestBodyReader::Step feed(RequestBodyReader& reader, std::size_t size) {
  static const std::string piece(1u << 20, 'x');
  while (size > 0) {
    const std::size_t n = std::min(size, piece.size());
    const RequestBodyReader::Step step = reader.add(std::string_view(piece).substr(0, n));
    if (step != RequestBodyReader::Step::more) return step;
    size -= n;
  }
  return reader.add({});
}

TEST(RequestBody, EachKindOfBodyHasItsLimit) {
  using Step = RequestBodyReader::Step;
  struct Case {
    const char* what;
    std::string scheme, content_type;
    std::size_t size;
    Step step;
  } cases[] = {
      {"command arguments at their limit", "ipc", "application/json", COMMAND_ARGS_MAX,
       Step::whole},
      {"command arguments past it", "ipc", "application/json", COMMAND_ARGS_MAX + 1,
       Step::too_large},
      {"a command's raw bytes past the arguments' limit", "ipc", "application/octet-stream",
       COMMAND_ARGS_MAX + 1, Step::whole},
      {"raw bytes at the body limit", "ipc", "application/octet-stream", REQUEST_BODY_MAX,
       Step::whole},
      {"raw bytes past it", "ipc", "", REQUEST_BODY_MAX + 1, Step::too_large},
      {"JSON to another scheme", "bvfile", "application/json", COMMAND_ARGS_MAX + 1, Step::whole},
      {"another scheme past the body limit", "bvfile", "", REQUEST_BODY_MAX + 1, Step::too_large},
      {"no body", "ipc", "application/json", 0, Step::whole},
  };
  for (const auto& c : cases) {
    RequestBodyReader reader(c.scheme, request_of(c.content_type));
    EXPECT_EQ(feed(reader, c.size), c.step) << c.what;
    if (c.step == Step::whole) EXPECT_EQ(reader.take().body.size(), c.size) << c.what;
  }
}

TEST(RequestBody, TheIpcSchemeSaysWhyItsBodyWasRefused) {
  struct Case {
    std::string scheme;
    bool too_large;
    int status;
    std::string body;
  } cases[] = {
      {"ipc", true, 413, "\"The request is too large.\""},
      {"ipc", false, 400, "\"The request could not be read.\""},
      {"bvfile", true, 413, ""},
      {"bvfile", false, 400, ""},
  };
  for (const auto& c : cases) {
    SchemeResponse answer = RequestBodyReader(c.scheme, request_of("")).unread(c.too_large);
    EXPECT_EQ(answer.status, c.status) << c.scheme;
    EXPECT_EQ(answer.body, c.body) << c.scheme;
  }
}

}  // namespace
}  // namespace velmo
