#include <gtest/gtest.h>

#include "commands/auth/api.hpp"
#include "service/api_client.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "tests/auth/support/loopback_server.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::call;
using testing::call_raw;
using testing::FakeApp;
using testing::http_answer;
using testing::LoopbackServer;
using testing::ScriptedAnswer;
using testing::SeenRequest;

constexpr char kUnreachable[] = "Could not reach Torvane. Check your connection.";

class ApiProxy : public ::testing::Test {
 protected:
  void point_at(const std::string& origin) { app.use_service(origin + "/api", origin); }
  Reply request(const std::string& method, const std::string& path, Json body = nullptr) {
    return call(app, "api_request", {{"method", method}, {"path", path}, {"body", body}});
  }
  FakeApp app;
};

LoopbackServer::Script echo_status(int status, std::string body = "{\"data\":1}") {
  return [status, body](const SeenRequest&) { return http_answer(status, body); };
}

TEST_F(ApiProxy, SendsMethodPathAndHeaders) {
  LoopbackServer server(echo_status(200));
  point_at(server.origin());
  app.credentials_.items[CREDENTIAL_TARGET] = "tok en ";
  struct Case {
    std::string method, sent;
  } cases[] = {{"get", "GET"}, {"patch", "PATCH"}, {"FETCH", "FETCH"}, {"Delete", "DELETE"}};
  for (const auto& c : cases) {
    Reply r = request(c.method, "/channels/C1/messages?limit=50");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.dump(), R"({"status":200,"body":"{\"data\":1}"})");
    SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, c.sent);
    EXPECT_EQ(seen.target, "/api/channels/C1/messages?limit=50");
    EXPECT_EQ(seen.header("accept"), "application/json");
    EXPECT_EQ(seen.header("user-agent"), "BraskVelmo-Desktop/0.4.1");
    EXPECT_EQ(seen.header("authorization"), "Bearer tok en");  // the peer trims its edges
    EXPECT_FALSE(seen.has("content-type"));
    EXPECT_FALSE(seen.has("content-length"));
    EXPECT_TRUE(seen.body.empty());
  }
}

// A path goes out percent-encoded where a URL cannot carry its bytes as
// they are; an escape the page made already is kept.
TEST_F(ApiProxy, PathsGoOutEncoded) {
  LoopbackServer server(echo_status(200));
  point_at(server.origin());
  struct Case {
    std::string path, target;
  } cases[] = {
      {"/files/annual report.pdf", "/api/files/annual%20report.pdf"},
      {"/files/r\u00E9sum\u00E9", "/api/files/r%C3%A9sum%C3%A9"},
      {"/search?q=wait%2E%2E&x=a+b", "/api/search?q=wait%2E%2E&x=a+b"},
      {"/a\"b<c>{d}|e^`#f", "/api/a%22b%3Cc%3E%7Bd%7D%7Ce%5E%60%23f"},
      {"/odd%zz%4", "/api/odd%25zz%254"},
  };
  for (const auto& c : cases) {
    Reply r = request("get", c.path);
    ASSERT_TRUE(r.ok) << c.path << ": " << r.error;
    EXPECT_EQ(server.requests().back().target, c.target) << c.path;
  }
}

TEST_F(ApiProxy, BodiesAreCompactJsonWithSortedKeys) {
  LoopbackServer server(echo_status(201));
  point_at(server.origin());
  struct Case {
    Json body;
    std::string sent;
  } cases[] = {
      {Json::object(), "{}"},
      {Json{{"b", 1}, {"a", 2}}, R"({"a":2,"b":1})"},
      {Json{{"z", {{"y", "é \"q\""}, {"x", Json::array({1, nullptr})}}}},
       R"({"z":{"x":[1,null],"y":"é \"q\""}})"},
      {Json("text"), R"("text")"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(request("post", "/x", c.body).ok);
    SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.body, c.sent);
    EXPECT_EQ(seen.header("content-type"), "application/json");
  }
  // Without a stored token no Authorization goes out.
  EXPECT_FALSE(server.requests().back().has("authorization"));
}

TEST_F(ApiProxy, AnyStatusIsAnAnswer) {
  struct Case {
    int status;
    std::string body, reply;
  } cases[] = {
      {204, "", R"({"status":204,"body":""})"},
      {401, R"({"message":"No"})", R"({"status":401,"body":"{\"message\":\"No\"}"})"},
      {503, "<h1>down</h1>", R"({"status":503,"body":"<h1>down</h1>"})"},
      {200,
       "a\xFF"
       "b",
       "{\"status\":200,\"body\":\"a\uFFFD"
       "b\"}"},
  };
  for (const auto& c : cases) {
    LoopbackServer server(echo_status(c.status, c.body));
    point_at(server.origin());
    Reply r = request("GET", "/me");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.dump(), c.reply);
  }
}

TEST_F(ApiProxy, RefusalsComeBeforeAnyRequest) {
  LoopbackServer server(echo_status(200));
  point_at(server.origin());
  struct Case {
    std::string method, path, error;
  } cases[] = {
      {"GET", "//evil.example/x", "Not a Torvane API path."},
      {"", "/me", "Unknown method."},
      {"GE T", "/me", "Unknown method."},
      {"", "/a/../b", "Not a Torvane API path."},
      {"GET", "/preview?url=http://x", "Not a Torvane API path."},
  };
  for (const auto& c : cases) {
    Reply r = request(c.method, c.path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error) << c.method << " " << c.path;
  }
  EXPECT_TRUE(server.requests().empty());
}

// A HEAD answer announces a length but carries no body; a body the page
// gave a HEAD is not sent, so nobody waits for either.
TEST_F(ApiProxy, AHeadRequestSendsNoBodyAndWaitsForNone) {
  LoopbackServer server([](const SeenRequest&) {
    return ScriptedAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n", true};
  });
  point_at(server.origin());
  for (const Json& body : {Json(nullptr), Json{{"a", 1}}}) {
    Reply r = request("head", "/files/F1", body);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.dump(), R"({"status":200,"body":""})");
    SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "HEAD");
    EXPECT_FALSE(seen.has("content-length")) << body.dump();
    EXPECT_FALSE(seen.has("content-type")) << body.dump();
    EXPECT_TRUE(seen.body.empty());
  }
}

// Only a whole answer is one: a part of it, whatever its status, would read
// as the service's word.
TEST_F(ApiProxy, AnAnswerCutOffIsAFailure) {
  struct Case {
    const char* how;
    std::string raw;
    bool hang;
  } cases[] = {
      {"closed short of its length",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"data\":", false},
      {"an error closed short", "HTTP/1.1 502 Bad\r\nContent-Length: 100\r\n\r\npartial", false},
      {"out of time within the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{", true},
      {"a chunk broken off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n{", false},
  };
  app.set_api_timeout(std::chrono::milliseconds(500));
  for (const auto& c : cases) {
    LoopbackServer server([&c](const SeenRequest&) { return ScriptedAnswer{c.raw, c.hang}; });
    point_at(server.origin());
    EXPECT_EQ(request("GET", "/me").error, ANSWER_CUT_OFF) << c.how;
    EXPECT_EQ(call_raw(app, "api_form_upload", "x", {{"x-path", "/me/avatar"}}).error,
              ANSWER_CUT_OFF)
        << c.how;
  }
}

// An answer longer than an answer is kept fails at once: one that says so
// before any of its body is read, one without a length once it gets there.
TEST_F(ApiProxy, AnAnswerLongerThanIsKeptIsRefused) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  LoopbackServer declared([&](const SeenRequest&) {
    return ScriptedAnswer{head + "Content-Length: 50000000000\r\n\r\n{\"data\":\"", true};
  });
  point_at(declared.origin());
  app.set_api_timeout(std::chrono::seconds(10));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(request("GET", "/me").error, ANSWER_TOO_LARGE);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "waited for a body it would never keep";

  const std::string over(HTTP_KEPT_BODY_MAX + 1, 'x');
  LoopbackServer undeclared([&](const SeenRequest&) {
    return ScriptedAnswer{head + "Connection: close\r\n\r\n" + over, false};
  });
  point_at(undeclared.origin());
  EXPECT_EQ(request("GET", "/me").error, ANSWER_TOO_LARGE);

  // Exactly as long as is kept still counts.
  const std::string most(HTTP_KEPT_BODY_MAX, 'x');
  LoopbackServer longest([&](const SeenRequest&) {
    return ScriptedAnswer{head + "Connection: close\r\n\r\n" + most, false};
  });
  point_at(longest.origin());
  Reply r = request("GET", "/me");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.json_text, R"({"status":200,"body":")" + most + "\"}");
}

TEST_F(ApiProxy, NoAnswerIsUnreachable) {
  {
    LoopbackServer closed(echo_status(200));
    point_at(closed.origin());
  }  // the port is closed now
  EXPECT_EQ(request("GET", "/me").error, kUnreachable);
  EXPECT_EQ(call_raw(app, "api_form_upload", "x", {{"x-path", "/me/avatar"}}).error, kUnreachable);

  LoopbackServer silent([](const SeenRequest&) { return ScriptedAnswer{"", true}; });
  point_at(silent.origin());
  app.set_api_timeout(std::chrono::milliseconds(300));
  EXPECT_EQ(request("GET", "/me").error, kUnreachable);
}

TEST_F(ApiProxy, FormUploadSendsOnePhotoPart) {
  LoopbackServer server(echo_status(200, R"({"data":{"avatarUrl":"/a"}})"));
  point_at(server.origin());
  app.credentials_.items[CREDENTIAL_TARGET] = "t0k";
  std::string picture("\x89PNG\r\n\0\xFF", 8);
  Reply r = call_raw(app, "api_form_upload", picture,
                     {{"x-path", "/me/avatar"}, {"x-content-type", "image/png"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.dump(), R"({"status":200,"body":"{\"data\":{\"avatarUrl\":\"/a\"}}"})");
  SeenRequest seen = server.requests().back();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/api/me/avatar");
  EXPECT_EQ(seen.header("accept"), "application/json");
  EXPECT_EQ(seen.header("authorization"), "Bearer t0k");
  EXPECT_EQ(seen.header("user-agent"), "BraskVelmo-Desktop/0.4.1");
  EXPECT_EQ(seen.header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_NE(seen.body.find("Content-Disposition: form-data; name=\"file\"; filename=\"photo\""),
            std::string::npos);
  EXPECT_NE(seen.body.find("Content-Type: image/png\r\n\r\n" + picture + "\r\n"),
            std::string::npos);

  ASSERT_TRUE(call_raw(app, "api_form_upload", "x", {{"x-path", "/me/avatar"}}).ok);
  EXPECT_NE(server.requests().back().body.find("Content-Type: application/octet-stream\r\n"),
            std::string::npos);
  ASSERT_TRUE(call_raw(app, "api_form_upload", "x",
                       {{"x-path", "/me/avatar"}, {"x-content-type", "text/plain"}})
                  .ok);
}

TEST_F(ApiProxy, FormUploadChecks) {
  LoopbackServer server(echo_status(200));
  point_at(server.origin());
  const std::string ok_path = "/me/avatar";
  struct Case {
    std::string body;
    std::map<std::string, std::string> headers;
    std::string error;  // empty: passes
  } cases[] = {
      {std::string(MAX_PHOTO_BYTES, 'p'), {{"x-path", ok_path}}, ""},
      {std::string(MAX_PHOTO_BYTES + 1, 'p'), {{"x-path", ok_path}}, "Pictures up to 10 MB."},
      {"", {{"x-path", ok_path}}, "Pictures up to 10 MB."},
      {"x", {}, "Not a Torvane API path."},
      {"x", {{"x-path", "/me/av\xC3\xA9"}}, "Not a Torvane API path."},
      {"x", {{"x-path", "/me/../x"}}, "Not a Torvane API path."},
      {"x", {{"x-path", ok_path}, {"x-content-type", ""}}, "Not a picture."},
      {"x", {{"x-path", ok_path}, {"x-content-type", "png"}}, "Not a picture."},
      {"x", {{"x-path", ok_path}, {"x-content-type", "image/p\xC3\xA9"}}, ""},  // not text: default
  };
  for (const auto& c : cases) {
    Reply r = call_raw(app, "api_form_upload", c.body, c.headers);
    EXPECT_EQ(r.ok, c.error.empty()) << r.error;
    EXPECT_EQ(r.error, c.error);
  }
  Reply json_payload = call(app, "api_form_upload", {{"x", 1}});
  EXPECT_EQ(json_payload.error, "Not a Torvane API path.");
  Invocation inv;
  inv.name = "api_form_upload";
  inv.headers = {{"x-path", ok_path}};
  EXPECT_EQ(testing::call(app, inv).error, "No file.");
}

}  // namespace
}  // namespace velmo
