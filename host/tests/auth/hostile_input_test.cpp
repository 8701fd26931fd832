// Input the page or the service may send on purpose: nesting deep enough to
// exhaust a stack, arguments of the wrong shape for the test seams, and a
// stored token that would add header lines.
#include <gtest/gtest.h>

#include <string>

#include "framework/ipc_protocol.hpp"
#include "framework/json_read.hpp"
#include "plugins.hpp"
#include "service/credential_store.hpp"
#include "tests/auth/support/loopback_server.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::FakeApp;

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

SchemeRequest ipc_post(const std::string& command, std::string body) {
  SchemeRequest request;
  request.method = "POST";
  request.uri = "ipc://localhost/" + command;
  request.path = "/" + command;
  request.headers = {{"origin", APP_ORIGIN}, {"content-type", "application/json"}};
  request.body = std::move(body);
  return request;
}

// What the page would get back: the transport's own refusal, or the answer
// of the command it ran.
SchemeResponse through_ipc(FakeApp& app, SchemeRequest request) {
  IpcRequest read = read_ipc_request(std::move(request), IpcCaller{std::nullopt, true});
  if (auto* refused = std::get_if<SchemeResponse>(&read)) return *refused;
  return ipc_reply(testing::call(app, std::get<Invocation>(std::move(read))));
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    std::string text;
    int limit;
    bool within;
  } cases[] = {
      {"[]", 1, true},
      {"[[]]", 1, false},
      {R"({"a":{"b":[1]}})", 3, true},
      {R"({"a":{"b":[1]}})", 2, false},
      {R"(["[[[[", "\"[[[["])", 1, true},
      {nested_arrays(512), 512, true},
      {nested_arrays(513), 512, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_depth_within(c.text, c.limit), c.within) << c.text.substr(0, 40);
  EXPECT_FALSE(read_json(nested_arrays(100000)));
  EXPECT_FALSE(read_json("{"));
  EXPECT_EQ(read_json(R"({"a":[1]})"), (Json{{"a", {1}}}));
}

TEST(HostileInput, DeepArgumentsFromThePageAreRefusedNotRecursedInto) {
  FakeApp app;
  testing::LoopbackServer service(
      [](const testing::SeenRequest&) { return testing::http_answer(200, "{}"); });
  app.use_service(service.origin() + "/api");
  // 75,000 levels in 150 KB: enough to overflow a thread's stack when copied.
  SchemeResponse deep =
      through_ipc(app, ipc_post("api_request", R"({"method":"POST","path":"/x","body":)" +
                                                   nested_arrays(75000) + "}"));
  EXPECT_EQ(deep.status, 400);
  EXPECT_EQ(deep.body,
            to_json_text(Json("invalid args for command `api_request`: nested more than 512 levels "
                              "deep")));
  EXPECT_TRUE(service.requests().empty());

  // The limit itself still goes through.
  SchemeResponse fine =
      through_ipc(app, ipc_post("api_request", R"({"method":"POST","path":"/x","body":)" +
                                                   nested_arrays(500) + "}"));
  EXPECT_EQ(fine.status, 200) << fine.body;
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body, nested_arrays(500));
}

TEST(HostileInput, TheAutomationSeamsAnswerBadArgumentsAsFailures) {
  FakeApp app;
  set_automation(true);
  struct Case {
    const char* command;
    Json args;
  } cases[] = {
      {"plugin:automation|emit", {{"event", 5}}},
      {"plugin:automation|emit", Json::array({1, 2})},
      {"plugin:automation|emit", {{"payload", "x"}}},
      {"plugin:automation|fail", {{"body", {1}}}},
      {"plugin:automation|fail", "text"},
  };
  for (const auto& c : cases) {
    Invocation inv;
    inv.name = c.command;
    inv.args = c.args;
    std::optional<Reply> answer;
    Responder respond = [&](Reply r) { answer = std::move(r); };
    EXPECT_TRUE(plugin_handler(app, inv, respond)) << c.args;
    ASSERT_TRUE(answer) << c.args;
    EXPECT_FALSE(answer->ok) << c.args;
  }
  set_automation(false);
}

TEST(HostileInput, ATokenThatWouldAddHeaderLinesIsNeverSent) {
  FakeApp app;
  testing::LoopbackServer service(
      [](const testing::SeenRequest&) { return testing::http_answer(200, "{}"); });
  app.use_service(service.origin() + "/api");
  for (const char* token : {"tok\r\nX-Extra: 1", "tok\nX-Extra: 1", "tok\x01", "t\xc3\xa9"}) {
    app.credentials_.items[CREDENTIAL_TARGET] = token;
    EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt) << token;
    Reply r =
        testing::call(app, "api_request", {{"method", "GET"}, {"path", "/me"}, {"body", nullptr}});
    EXPECT_TRUE(r.ok) << r.error;
  }
  for (const auto& seen : service.requests()) {
    EXPECT_FALSE(seen.has("authorization"));
    EXPECT_FALSE(seen.has("x-extra"));
  }
  app.credentials_.items[CREDENTIAL_TARGET] = "tok-plain_1.2~";
  EXPECT_EQ(velmo::testing::run(read_token(app)), "tok-plain_1.2~");
}

}  // namespace
}  // namespace velmo
