#include <gtest/gtest.h>

#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "tests/auth/support/loopback_server.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::call;
using testing::FakeApp;
using testing::http_answer;
using testing::LoopbackServer;
using testing::ScriptedAnswer;
using testing::SeenRequest;

class Session : public ::testing::Test {
 protected:
  void point_at(const std::string& api) { app.use_service(api); }
  bool has_token() { return app.credentials_.items.count(CREDENTIAL_TARGET) != 0; }
  FakeApp app;
};

TEST_F(Session, AnswersOfTheSessionCheck) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    Json answer;        // when ok
    std::string error;  // when not
    bool token_kept;
  } cases[] = {
      {200, R"({"user":{"id":"u1","email":"e","name":"n"},"session":{}})", true,
       Json{{"email", "e"}, {"id", "u1"}, {"name", "n"}}, "", true},
      {200, R"({"user":null})", true, nullptr, "", false},
      {200, "null", true, nullptr, "", false},
      {401, R"({"message":"Unauthorized"})", true, nullptr, "", false},
      {200, "{}", false, nullptr, "The session check answered something unexpected.", true},
      {200, R"({"user":"u1"})", false, nullptr, "The session check answered something unexpected.",
       true},
      {200, R"([{"user":{}}])", false, nullptr, "The session check answered something unexpected.",
       true},
      {200, "true", false, nullptr, "The session check answered something unexpected.", true},
      {204, "", false, nullptr, "The session check did not answer in JSON.", true},
      {200, "<html>", false, nullptr, "The session check did not answer in JSON.", true},
      {403, "{}", false, nullptr, "HTTP 403 Forbidden", true},
      {503, "", false, nullptr, "HTTP 503 Service Unavailable", true},
      {302, "", false, nullptr, "HTTP 302 Found", true},
      {599, "", false, nullptr, "HTTP 599 <unknown status code>", true},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&](const SeenRequest&) { return http_answer(c.status, c.body); });
    point_at(server.origin() + "/api");
    app.credentials_.items[CREDENTIAL_TARGET] = "tk1";
    Reply r = call(app, "auth_session");
    EXPECT_EQ(r.ok, c.ok) << c.status << " " << c.body << " " << r.error;
    if (c.ok) EXPECT_EQ(r.dump(), c.answer.dump()) << c.body;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(has_token(), c.token_kept) << c.status << " " << c.body;
    ASSERT_EQ(server.requests().size(), 1u);
    SeenRequest seen = server.requests()[0];
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/api/auth/get-session");
    EXPECT_EQ(seen.header("authorization"), "Bearer tk1");
    EXPECT_EQ(seen.header("user-agent"), "BraskVelmo-Desktop/0.4.1");
    EXPECT_NE(seen.header("accept"), "application/json");
    EXPECT_TRUE(seen.body.empty());
  }
}

TEST_F(Session, WithoutATokenNothingIsSent) {
  LoopbackServer server([](const SeenRequest&) { return http_answer(200, "{}"); });
  point_at(server.origin() + "/api");
  for (const std::string stored : {"", "none"}) {
    if (stored.empty()) app.credentials_.items[CREDENTIAL_TARGET] = "";  // empty means none
    Reply session = call(app, "auth_session");
    EXPECT_TRUE(session.ok);
    EXPECT_TRUE(session.value.is_null());
    Reply out = call(app, "auth_sign_out");
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.value.is_null());
    EXPECT_FALSE(has_token());
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Session, UnreachableServiceKeepsTheTokenButSignOutForgetsIt) {
  std::string origin;
  {
    LoopbackServer gone([](const SeenRequest&) { return http_answer(200, "{}"); });
    origin = gone.origin();
  }
  point_at(origin + "/api");
  app.credentials_.items[CREDENTIAL_TARGET] = "tk1";
  Reply r = call(app, "auth_session");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());  // the HTTP client's own words
  EXPECT_EQ(r.error.find("tk1"), std::string::npos);
  EXPECT_TRUE(has_token());
  EXPECT_TRUE(call(app, "auth_sign_out").ok);
  EXPECT_FALSE(has_token());
}

TEST_F(Session, SignOutTellsTheServiceThenForgets) {
  for (int status : {200, 401, 500}) {
    LoopbackServer server([&](const SeenRequest&) { return http_answer(status, "{}"); });
    point_at(server.origin() + "/api");
    app.credentials_.items[CREDENTIAL_TARGET] = "tk2";
    Reply r = call(app, "auth_sign_out");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_FALSE(has_token());
    ASSERT_EQ(server.requests().size(), 1u);
    SeenRequest seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/api/auth/sign-out");
    EXPECT_EQ(seen.header("authorization"), "Bearer tk2");
    EXPECT_EQ(seen.header("content-type"), "application/json");
    EXPECT_EQ(seen.body, "{}");
  }
}

// The same paths against the service stand-in, with its fault scripting.
TEST_F(Session, AgainstTheStandIn) {
  if (!testing::devserver_available()) GTEST_SKIP() << "stand-in not built";
  testing::DevServer service;
  ASSERT_TRUE(service.running());
  point_at(service.api_base());
  auto signed_in = testing::plain_http("POST", service.origin() + "/_control/sign-in",
                                       R"({"email":"ana@velmo.test"})");
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  std::string token = Json::parse(signed_in.body)["data"]["token"];
  app.credentials_.items[CREDENTIAL_TARGET] = token;

  Reply user = call(app, "auth_session");
  ASSERT_TRUE(user.ok) << user.error;
  EXPECT_EQ(user.value["id"], "u-ana");

  struct Fault {
    std::string fault;
    std::string error;
  } faults[] = {
      {R"({"path":"/api/auth/get-session","times":1,"status":503})",
       "HTTP 503 Service Unavailable"},
      {R"({"path":"/api/auth/get-session","times":1,"status":200,"body":"not json"})",
       "The session check did not answer in JSON."},
      {R"({"path":"/api/auth/get-session","times":1,"status":200,"body":{"session":{}}})",
       "The session check answered something unexpected."},
      // A user nested 100,000 deep is unreadable, not a crash at every start.
      {Json{{"path", "/api/auth/get-session"},
            {"times", 1},
            {"status", 200},
            {"body", R"({"session":{},"user":)" + std::string(100000, '[') +
                         std::string(100000, ']') + "}"}}
           .dump(),
       "The session check did not answer in JSON."},
  };
  for (const auto& f : faults) {
    auto added = testing::plain_http("POST", service.origin() + "/_control/faults", f.fault);
    ASSERT_EQ(added.status, 200) << added.body;
    Reply r = call(app, "auth_session");
    EXPECT_EQ(r.error, f.error);
    EXPECT_TRUE(has_token());
  }
  // Every request carried the program's user agent, and the log never holds the token.
  auto log = testing::plain_http("GET", service.origin() + "/_control/requests");
  EXPECT_EQ(log.body.find(token), std::string::npos);
  const Json requests = Json::parse(log.body);
  for (const auto& entry : requests["data"])
    EXPECT_EQ(entry["headers"]["user-agent"], "BraskVelmo-Desktop/0.4.1");

  EXPECT_TRUE(call(app, "auth_sign_out").ok);
  EXPECT_FALSE(has_token());
  // The service no longer knows that token: the check answers 401, which forgets it.
  app.credentials_.items[CREDENTIAL_TARGET] = token;
  Reply after = call(app, "auth_session");
  EXPECT_TRUE(after.ok);
  EXPECT_TRUE(after.value.is_null());
  EXPECT_FALSE(has_token());
}

}  // namespace
}  // namespace velmo
