// The command families' schemes are read across origins: the host answers
// the app origin's preflight and lets only that origin read the answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/ipc_protocol.hpp"
#include "framework/shared_scheme.hpp"
#include "tests/fake_app.hpp"

namespace velmo {
namespace {

bool has_header(const SchemeResponse& response, const std::string& name, const std::string& value) {
  return std::find(response.headers.begin(), response.headers.end(), std::make_pair(name, value)) !=
         response.headers.end();
}

TEST(SharedScheme, OnlyTheAppOriginReadsAcross) {
  testing::FakeApp app;
  struct Case {
    const char* what;
    std::string method, origin;
    bool served;  // the handler saw the request
    int status;
    bool app_may_read;
  } cases[] = {
      {"the app origin's preflight", "OPTIONS", APP_ORIGIN, false, 204, true},
      {"another origin's preflight", "OPTIONS", "https://example.com", true, 200, false},
      {"the app origin's read", "GET", APP_ORIGIN, true, 200, true},
      {"another origin's read", "GET", "https://example.com", true, 200, false},
      {"a read without an origin", "GET", "", true, 200, false},
  };
  for (const auto& c : cases) {
    SchemeRequest request;
    request.method = c.method;
    request.path = "/file";
    if (!c.origin.empty()) request.headers["origin"] = c.origin;
    bool served = false;
    SchemeHandler handler = [&served](App&, SchemeRequest, SchemeResponder respond) {
      served = true;
      respond(SchemeResponse{200, {{"Content-Type", "image/png"}}, "png"});
    };
    std::optional<SchemeResponse> answer;
    serve_shared_scheme(app, handler, request, [&answer](SchemeResponse r) { answer = r; });
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(served, c.served) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what;
    EXPECT_EQ(has_header(*answer, "Access-Control-Allow-Origin", APP_ORIGIN), c.app_may_read)
        << c.what;
  }
}

}  // namespace
}  // namespace velmo
