#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <variant>

#include "framework/ipc_protocol.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::FakeApp;

// A command request as the page's fetch to the ipc scheme makes it.
SchemeRequest page_request(const std::string& command, const std::string& content_type,
                           std::string body, std::map<std::string, std::string> extra) {
  SchemeRequest request;
  request.method = "POST";
  request.path = "/" + command;
  request.uri = "ipc://localhost" + request.path;
  request.headers = std::move(extra);
  request.headers["origin"] = APP_ORIGIN;
  request.headers["content-type"] = content_type;
  request.body = std::move(body);
  return request;
}

// The "x-" headers reach the command whatever the body, so a command that
// wants bytes and gets JSON answers with its own message, not with the one
// for a missing header.
TEST(IpcProtocol, HeadersReachTheCommandWhateverTheBody) {
  FakeApp app;
  struct Case {
    std::string command, content_type, body;
    std::map<std::string, std::string> headers;
    std::string answer;
  } cases[] = {
      {"upload_chunk",
       "application/json",
       "{}",
       {{"x-upload-id", "u1"}},
       "Expected the file's bytes."},
      {"api_form_upload", "application/json", "{}", {{"x-path", "/users/me/avatar"}}, "No file."},
      {"upload_chunk", "application/octet-stream", "abc", {{"x-upload-id", "gone"}}, "cancelled"},
  };
  for (const auto& c : cases) {
    IpcRequest read = read_ipc_request(page_request(c.command, c.content_type, c.body, c.headers),
                                       IpcCaller{std::nullopt, true});
    ASSERT_TRUE(std::holds_alternative<Invocation>(read)) << c.command;
    Invocation inv = std::get<Invocation>(std::move(read));
    for (const auto& [name, value] : c.headers) {
      ASSERT_NE(inv.header(name), nullptr) << name;
      EXPECT_EQ(*inv.header(name), value);
    }
    EXPECT_TRUE(inv.headers.find("content-type") == inv.headers.end());
    Reply r = testing::call(app, std::move(inv));
    ASSERT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.error, c.answer) << c.command << " " << c.content_type;
  }
}

// JSON arguments of exactly `size` bytes: {"count":1,"pad":"xx..."}.
std::string arguments_of(std::size_t size) {
  const std::string head = "{\"count\":1,\"pad\":\"", tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(IpcProtocol, ArgumentsHaveALimitFarBelowThatOfRawBodies) {
  const std::size_t mib = 1 << 20;
  struct Case {
    std::string content_type;
    std::size_t size;
    bool read;
  } cases[] = {
      {"application/json", mib, true},
      {"application/json", mib + 1, false},
      {"application/json; charset=utf-8", 2 * mib, false},
      {"application/octet-stream", 4 * mib, true},
  };
  for (const auto& c : cases) {
    IpcRequest read =
        read_ipc_request(page_request("set_unread", c.content_type, arguments_of(c.size), {}),
                         IpcCaller{std::nullopt, true});
    EXPECT_EQ(std::holds_alternative<Invocation>(read), c.read) << c.content_type << " " << c.size;
    if (auto* refused = std::get_if<SchemeResponse>(&read)) {
      EXPECT_EQ(refused->status, 413);
      EXPECT_EQ(refused->body, "\"The request is too large.\"");
    }
  }
}

// Large arguments are parsed on a worker; small ones at once, so that the
// page's commands run in the order it sent them.
TEST(IpcProtocol, LargeArgumentsAreParsedOffTheCallingThread) {
  struct Case {
    std::string content_type, body;
    bool elsewhere;
  } cases[] = {
      {"application/json", arguments_of(1 << 20), true},
      {"application/json", arguments_of(COMMAND_ARGS_LARGE), true},
      {"application/json", "{\"count\":1}", false},
      {"application/json", "", false},  // nothing to parse
      {"application/octet-stream", "bytes", false},
  };
  for (const auto& c : cases) {
    std::promise<std::pair<std::thread::id, bool>> read;
    read_ipc_request_off_main(
        page_request("set_unread", c.content_type, c.body, {}), IpcCaller{std::nullopt, true},
        [&read](IpcRequest request) {
          read.set_value({std::this_thread::get_id(), std::holds_alternative<Invocation>(request)});
        });
    auto [thread, invocation] = read.get_future().get();
    EXPECT_EQ(thread != std::this_thread::get_id(), c.elsewhere) << c.body.substr(0, 20);
    EXPECT_TRUE(invocation);
  }
}

}  // namespace
}  // namespace velmo
