#include <gtest/gtest.h>

#include <variant>

#include "platform/ipc_protocol.hpp"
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

}  // namespace
}  // namespace velmo
