#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "commands/auth/auth_flow.hpp"
#include "commands/auth/browser_sign_in.hpp"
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
using testing::raw_exchange;
using testing::ScriptedAnswer;
using testing::SeenRequest;

const std::string kSignedInPage = sign_in_reply_page(
    "You're signed in", "Go back to <b>Brask Velmo</b>. You can close this tab.");
const std::string kCalledOffPage =
    sign_in_reply_page("That sign-in was cancelled", "Go back to Brask Velmo and start again.");
const std::string kOtherAppPage =
    sign_in_reply_page("That sign-in is not this app's", "Go back to Brask Velmo and start again.");

std::string failed_page(const std::string& escaped) {
  return sign_in_reply_page("Sign-in did not finish", escaped);
}

struct Started {
  std::string url, challenge, state, email;
  unsigned short port = 0;
};

void wait_for_flows_to_end(FakeApp& app) {
  // Not a timing assertion: each flow ends by its callback or its deadline.
  for (int i = 0; i < 6000 && app.running_sign_in_tasks() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(app.running_sign_in_tasks(), 0);
}

class BrowserSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    token_server = std::make_unique<LoopbackServer>([this](const SeenRequest& r) {
      if (r.target == "/api/auth/sign-out") return http_answer(200, R"({"data":{}})");
      if (on_exchange) on_exchange();
      return exchange_answer;
    });
    app.use_service(token_server->origin() + "/api", "https://site.test");
  }
  void TearDown() override { wait_for_flows_to_end(app); }

  Started start(const std::string& email = "ana@velmo.test") {
    Reply r = call(app, "auth_browser_start", {{"email", email}});
    EXPECT_TRUE(r.ok) << r.error;
    Started s;
    s.url = r.value.get<std::string>();
    std::smatch m;
    static const std::regex shape(
        "https://site\\.test/desktop-auth\\?challenge=([A-Za-z0-9_-]{43})&state=([0-9a-f]{64})"
        "&port=([0-9]+)&app=velmo&email=(.*)");
    EXPECT_TRUE(std::regex_match(s.url, m, shape)) << s.url;
    if (m.empty()) return s;
    s.challenge = m[1];
    s.state = m[2];
    s.port = static_cast<unsigned short>(std::stoi(m[3]));
    s.email = m[4];
    return s;
  }

  std::string callback(const Started& s, const std::string& code = "c0de-1",
                       std::string state = {}) {
    if (state.empty()) state = s.state;
    return raw_exchange(s.port, "GET /callback?code=" + code + "&state=" + state +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }

  std::optional<std::string> pending() {
    auto& flow = app.state().get<AuthFlow>();
    std::lock_guard lock(flow.mutex);
    return flow.pending;
  }

  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(app.mutex_);
    return app.events;
  }

  std::vector<SeenRequest> exchanges() {
    std::vector<SeenRequest> out;
    for (auto& r : token_server->requests())
      if (r.target == "/api/desktop/token") out.push_back(r);
    return out;
  }

  FakeApp app;
  ScriptedAnswer exchange_answer =
      http_answer(200, R"({"data":{"token":"tok-XYZ","user":{"id":"u1","name":"Ana"}}})");
  std::function<void()> on_exchange;
  std::unique_ptr<LoopbackServer> token_server;
};

TEST_F(BrowserSignIn, StartRefusesBadAddressesAndLeavesThePendingFlow) {
  {
    auto& flow = app.state().get<AuthFlow>();
    std::lock_guard lock(flow.mutex);
    flow.pending = "earlier";
  }
  for (const char* bad : {"", "   ", "@velmo.test", "ana@velmo", "a b@velmo.test", "ana@x.io."}) {
    Reply r = call(app, "auth_browser_start", {{"email", bad}});
    EXPECT_EQ(r.error, "Enter your email address.") << bad;
  }
  EXPECT_EQ(pending(), "earlier");
  Reply missing = call(app, "auth_browser_start");
  EXPECT_FALSE(missing.ok);
}

TEST_F(BrowserSignIn, StartAnswersTheSitePageAndMakesTheFlowCurrent) {
  app.set_sign_in_timeout(std::chrono::milliseconds(200));
  Started s = start(" \tAna+Work@Velmo.Test\u00A0");
  EXPECT_EQ(s.email, "Ana%2BWork%40Velmo.Test");
  EXPECT_EQ(pending(), s.state);
  Started again = start();
  EXPECT_NE(again.state, s.state);
  EXPECT_NE(again.port, s.port);
  EXPECT_EQ(pending(), again.state);
}

TEST_F(BrowserSignIn, CompletesWithTheTokenWrappedOrAtTheTopLevel) {
  for (const std::string body : {R"({"data":{"token":"tok-XYZ","user":{"id":"u1","name":"Ana"}}})",
                                 R"({"token":"tok-XYZ","user":{"id":"u1","name":"Ana"}})"}) {
    app.events.clear();
    app.window_.calls.clear();
    app.credentials_.items.clear();
    exchange_answer = http_answer(200, body);
    Started s = start();
    EXPECT_EQ(callback(s), kSignedInPage);
    wait_for_flows_to_end(app);
    EXPECT_EQ(app.credentials_.items[CREDENTIAL_TARGET], "tok-XYZ");
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].first, "auth:browser");
    EXPECT_EQ(events()[0].second, (Json{{"user", {{"id", "u1"}, {"name", "Ana"}}}}));
    EXPECT_EQ(app.window_.calls, (std::vector<std::string>{"show", "focus"}));
    EXPECT_EQ(pending(), std::nullopt);

    SeenRequest exchange = exchanges().back();
    EXPECT_EQ(exchange.method, "POST");
    Json sent = Json::parse(exchange.body);
    EXPECT_EQ(exchange.body,
              R"({"code":"c0de-1","verifier":")" + sent["verifier"].get<std::string>() + "\"}");
    EXPECT_EQ(pkce_challenge(sent["verifier"].get<std::string>()), s.challenge);
    EXPECT_EQ(exchange.header("content-type"), "application/json");
    EXPECT_EQ(exchange.header("user-agent"), "BraskVelmo-Desktop/0.4.1");
    EXPECT_FALSE(exchange.has("authorization"));
    EXPECT_NE(exchange.header("accept"), "application/json");
  }
}

TEST_F(BrowserSignIn, StrayRequestsDoNotEndTheFlow) {
  Started s = start();
  EXPECT_EQ(raw_exchange(s.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), REFUSAL_REPLY);
  EXPECT_EQ(raw_exchange(s.port, "GET /callback HTTP/1.1\r\n\r\n"), REFUSAL_REPLY);
  EXPECT_EQ(callback(s, std::string(201, 'c')), REFUSAL_REPLY);
  EXPECT_EQ(callback(s, "c%41"), REFUSAL_REPLY);
  EXPECT_EQ(callback(s, "c0de", std::string(64, 'f')), kOtherAppPage);
  close(testing::open_silent_connection(s.port));  // nothing sent: dropped without a reply
  // A connection that stays silent holds up no other.
  int silent = testing::open_silent_connection(s.port);
  EXPECT_EQ(raw_exchange(
                s.port, "POST /callback?state=" + s.state + "&code=a&code=c0de-1 HTTP/1.1\r\n\r\n"),
            kSignedInPage);
  close(silent);
  wait_for_flows_to_end(app);
  EXPECT_EQ(exchanges().size(), 1u);
  EXPECT_EQ(Json::parse(exchanges()[0].body)["code"], "c0de-1");
  EXPECT_EQ(events().size(), 1u);
}

// Whether the listener still holds the connection open: nothing to read,
// not even its end.
bool still_open(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

// Waits for the listener to close the connection without a word.
bool closed_without_reply(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 60000) != 1) return false;
  char byte;
  return ::recv(fd, &byte, 1, 0) == 0;
}

TEST_F(BrowserSignIn, SilentConnectionsNeverDelayAnother) {
  // Long enough that a connection served after a silent one would find it
  // dropped; none is.
  app.set_callback_read_timeout(std::chrono::minutes(10));
  Started s = start();
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) silent.push_back(testing::open_silent_connection(s.port));
  EXPECT_EQ(raw_exchange(s.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), REFUSAL_REPLY);
  EXPECT_EQ(callback(s, "c0de", std::string(64, 'f')), kOtherAppPage);
  for (int fd : silent) EXPECT_TRUE(still_open(fd));
  EXPECT_EQ(callback(s), kSignedInPage);
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second["user"]["id"], "u1");
  // Nothing of the flow is left waiting on them.
  for (int fd : silent) {
    EXPECT_TRUE(closed_without_reply(fd));
    close(fd);
  }
}

TEST_F(BrowserSignIn, FarMoreSilentConnectionsStillLetTheCallbackThrough) {
  app.set_callback_read_timeout(std::chrono::minutes(10));
  Started s = start();
  std::vector<int> silent;
  for (int i = 0; i < 100; ++i) silent.push_back(testing::open_silent_connection(s.port));
  EXPECT_EQ(callback(s), kSignedInPage);
  wait_for_flows_to_end(app);
  EXPECT_EQ(events().size(), 1u);
  for (int fd : silent) close(fd);
}

TEST_F(BrowserSignIn, ExchangeOutcomes) {
  struct Case {
    ScriptedAnswer answer;
    Json event;
    std::string page;
    bool stored;
  } cases[] = {
      {http_answer(200, R"({"token":5,"user":{}})"),
       Json{{"error", "The sign-in did not complete."}},
       failed_page("The sign-in did not complete."), false},
      {http_answer(200, R"({"data":{"token":"t"}})"),
       Json{{"error", "The sign-in did not complete."}},
       failed_page("The sign-in did not complete."), false},
      {http_answer(200, "not json"), Json{{"error", "The sign-in did not complete."}},
       failed_page("The sign-in did not complete."), false},
      {http_answer(200, R"({"token":"tok-XYZ","user":null})"), Json{{"user", nullptr}},
       kSignedInPage, true},
      {http_answer(400, R"({"message":"Code <expired> & \"gone\""})"),
       Json{{"error", "Code <expired> & \"gone\""}},
       failed_page("Code &lt;expired&gt; &amp; &quot;gone&quot;"), false},
      {http_answer(500, "<html>oops</html>", "text/html"),
       Json{{"error", "That sign-in expired. Try again."}},
       failed_page("That sign-in expired. Try again."), false},
  };
  for (const auto& c : cases) {
    app.events.clear();
    app.credentials_.items.clear();
    exchange_answer = c.answer;
    Started s = start();
    EXPECT_EQ(callback(s), c.page);
    wait_for_flows_to_end(app);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].second, c.event);
    EXPECT_EQ(app.credentials_.items.count(CREDENTIAL_TARGET), c.stored ? 1u : 0u);
  }
}

TEST_F(BrowserSignIn, UnreachableExchange) {
  app.use_service(
      [] {
        LoopbackServer gone([](const SeenRequest&) { return http_answer(200, ""); });
        return gone.origin() + "/api";
      }(),
      "https://site.test");
  Started s = start();
  EXPECT_EQ(callback(s), failed_page("Could not reach Torvane to finish signing in."));
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second, (Json{{"error", "Could not reach Torvane to finish signing in."}}));
}

// The flows still running (each with its listener) come down to `n`.
bool tasks_drop_to(FakeApp& app, int n) {
  for (int i = 0; i < 500 && app.running_sign_in_tasks() > n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return app.running_sign_in_tasks() == n;
}

// The user who finishes in the browser after the app called the sign-in off
// is told so there, and nothing else happens.
TEST_F(BrowserSignIn, CancelThenCallback) {
  Started s = start();
  EXPECT_TRUE(call(app, "auth_browser_cancel").ok);
  EXPECT_EQ(callback(s), kCalledOffPage);
  wait_for_flows_to_end(app);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(app.credentials_.items.empty());
  EXPECT_TRUE(exchanges().empty());
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_TRUE(app.window_.calls.empty());
}

TEST_F(BrowserSignIn, CalledOffWhileTheServiceAnswersRevokesTheNewToken) {
  on_exchange = [this] { call(app, "auth_browser_cancel"); };
  Started s = start();
  EXPECT_EQ(callback(s), kCalledOffPage);
  wait_for_flows_to_end(app);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(app.credentials_.items.empty());
  auto seen = token_server->requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/api/auth/sign-out");
  EXPECT_EQ(seen[1].header("authorization"), "Bearer tok-XYZ");
  EXPECT_EQ(seen[1].body, "{}");
}

TEST_F(BrowserSignIn, ANewerFlowReplacesTheOlder) {
  Started first = start();
  Started second = start();
  EXPECT_EQ(callback(first), kCalledOffPage);
  EXPECT_EQ(callback(second), kSignedInPage);
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_TRUE(events()[0].second.contains("user"));
  EXPECT_EQ(exchanges().size(), 1u);
  EXPECT_EQ(pending(), std::nullopt);
}

// A page that starts sign-in after sign-in holds a bounded number of
// listeners: beyond the called-off flows that listen on, the oldest closes.
TEST_F(BrowserSignIn, CalledOffFlowsListenOnWithinABound) {
  const int most = static_cast<int>(MOST_CALLED_OFF_LISTENING);
  std::vector<Started> flows;
  for (int i = 0; i < most + 3; ++i) flows.push_back(start());
  EXPECT_TRUE(tasks_drop_to(app, most + 1)) << "more flows listen than the bound";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(callback(flows[i]), "") << "flow " << i << " listens on";
  for (int i = 2; i < most + 2; ++i) EXPECT_EQ(callback(flows[i]), kCalledOffPage) << "flow " << i;
  EXPECT_EQ(callback(flows.back()), kSignedInPage);
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_TRUE(events()[0].second.contains("user"));
  EXPECT_EQ(exchanges().size(), 1u);
}

TEST_F(BrowserSignIn, CredentialFailureIsTheOutcome) {
  struct FailingStore : CredentialStore {
    Result<std::optional<std::string>> read(const std::string&) override {
      return Result<std::optional<std::string>>::ok(std::nullopt);
    }
    Failure write(const std::string&, const std::string&) override {
      return "write_credential failed: the keyring is locked";
    }
    void remove(const std::string&) override {}
  };
  testing::FakeAppWith<FailingStore> failing;
  failing.use_service(token_server->origin() + "/api", "https://site.test");
  Reply r = call(failing, "auth_browser_start", {{"email", "ana@velmo.test"}});
  ASSERT_TRUE(r.ok);
  std::string url = r.value;
  std::string state = url.substr(url.find("&state=") + 7, 64);
  auto port = static_cast<unsigned short>(std::stoi(url.substr(url.find("&port=") + 6)));
  EXPECT_EQ(raw_exchange(port, "GET /callback?code=c&state=" + state + " HTTP/1.1\r\n\r\n"),
            failed_page("write_credential failed: the keyring is locked"));
  wait_for_flows_to_end(failing);
  std::lock_guard lock(failing.mutex_);
  ASSERT_EQ(failing.events.size(), 1u);
  EXPECT_EQ(failing.events[0].second,
            (Json{{"error", "write_credential failed: the keyring is locked"}}));
}

TEST_F(BrowserSignIn, DeadlineEndsTheFlow) {
  app.set_sign_in_timeout(std::chrono::milliseconds(300));
  Started s = start();
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second, (Json{{"error", "The browser sign-in timed out. Try again."}}));
  EXPECT_EQ(app.window_.calls, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_EQ(callback(s), "");  // the listener is gone

  // A flow that was called off ends at its deadline without a word.
  app.events.clear();
  start();
  call(app, "auth_browser_cancel");
  wait_for_flows_to_end(app);
  EXPECT_TRUE(events().empty());
}

TEST_F(BrowserSignIn, DeadlineAbandonsARunningExchange) {
  exchange_answer = ScriptedAnswer{"", true};
  app.set_sign_in_timeout(std::chrono::milliseconds(800));
  Started s = start();
  EXPECT_EQ(callback(s), "");  // dropped without a page
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second, (Json{{"error", "The browser sign-in timed out. Try again."}}));
  EXPECT_TRUE(app.credentials_.items.empty());
}

TEST_F(BrowserSignIn, TheTokenAppearsInNoOutput) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Started s = start();
  std::string page = callback(s);
  wait_for_flows_to_end(app);
  Reply session_call =
      call(app, "api_request", {{"method", "POST"}, {"path", "/auth/sign-out"}, {"body", nullptr}});
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app.credentials_.items[CREDENTIAL_TARGET], "tok-XYZ");
  for (const std::string& text :
       {out, err, page, s.url, events()[0].second.dump(), session_call.dump(), session_call.error})
    EXPECT_EQ(text.find("tok-XYZ"), std::string::npos) << text;
  EXPECT_EQ(token_server->requests().back().header("authorization"), "Bearer tok-XYZ");
}

// Starts a flow and goes where the stand-in's site sends the browser: the
// page the program's listener answers, or nothing.
std::string follow_the_stand_in(testing::FakeApp& app) {
  Reply r = call(app, "auth_browser_start", {{"email", "ben@velmo.test"}});
  if (!r.ok) {
    ADD_FAILURE() << r.error;
    return {};
  }
  auto site = testing::plain_http("GET", r.value.get<std::string>());
  std::smatch m;
  if (site.status != 303 ||
      !std::regex_match(site.location, m,
                        std::regex("http://127\\.0\\.0\\.1:([0-9]+)(/callback\\?.*)"))) {
    ADD_FAILURE() << site.status << " " << site.location;
    return {};
  }
  auto port = static_cast<unsigned short>(std::stoi(m[1]));
  return raw_exchange(port, "GET " + m[2].str() + " HTTP/1.1\r\n\r\n");
}

// The whole road against the stand-in: its page signs in and sends the browser back.
TEST_F(BrowserSignIn, AgainstTheStandIn) {
  if (!testing::devserver_available()) GTEST_SKIP() << "stand-in not built";
  testing::DevServer service({"--auto-sign-in", "ben@velmo.test"});
  ASSERT_TRUE(service.running());
  app.use_service(service.api_base(), service.origin());
  EXPECT_EQ(follow_the_stand_in(app), kSignedInPage);
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second["user"]["id"], "u-ben");
  ASSERT_EQ(app.credentials_.items.count(CREDENTIAL_TARGET), 1u);
  Reply session = call(app, "auth_session");
  ASSERT_TRUE(session.ok) << session.error;
  EXPECT_EQ(session.value["id"], "u-ben");
}

// A token answer nested far deeper than any real one is unreadable, not a
// crash: the flow ends with its failure and nothing is stored.
TEST_F(BrowserSignIn, ADeepExchangeAnswerFromTheStandInEndsTheFlow) {
  if (!testing::devserver_available()) GTEST_SKIP() << "stand-in not built";
  testing::DevServer service({"--auto-sign-in", "ben@velmo.test"});
  ASSERT_TRUE(service.running());
  app.use_service(service.api_base(), service.origin());
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  Json fault = {{"path", "/api/desktop/token"}, {"times", 1}, {"status", 200}, {"body", deep}};
  auto added = testing::plain_http("POST", service.origin() + "/_control/faults", fault.dump());
  ASSERT_EQ(added.status, 200) << added.body;

  follow_the_stand_in(app);
  wait_for_flows_to_end(app);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second, (Json{{"error", "The sign-in did not complete."}}));
  EXPECT_EQ(app.credentials_.items.count(CREDENTIAL_TARGET), 0u);
}

}  // namespace
}  // namespace velmo
