// Sign-in: the site page, the PKCE-checked token exchange, session and sign-out.
#include "test_client.hpp"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

const std::string kVerifier = "a3f1c9e2b4d6f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7081";

std::string auth_url(TestServer& s, const std::string& challenge, const std::string& state,
                     const std::string& port, const std::string& email = "ana%40velmo.test") {
  return s.base() + "/desktop-auth?challenge=" + challenge + "&state=" + state + "&port=" + port +
         "&app=velmo&email=" + email;
}

// The code out of a callback location.
std::string code_of(const std::string& location) {
  auto at = location.find("code=");
  auto end = location.find('&', at);
  return location.substr(at + 5, end - at - 5);
}

std::string sign_in_code(TestServer& s, const std::string& email, const std::string& verifier) {
  Call c;
  c.method = "POST";
  c.url = s.base() + "/desktop-auth";
  c.body = "challenge=" + pkce_challenge(verifier) +
           "&state=st4te&port=4567&app=velmo&email=" + percent_encode(email);
  c.headers = {"Content-Type: application/x-www-form-urlencoded"};
  Reply r = send(c);
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.headers["location"].rfind("http://127.0.0.1:4567/callback?code=", 0), 0u)
      << r.headers["location"];
  EXPECT_NE(r.headers["location"].find("&state=st4te"), std::string::npos);
  return code_of(r.headers["location"]);
}

TEST(Auth, TokenExchangeChecksTheProofAndSpendsEachCodeOnce) {
  TestServer s;
  struct Case {
    const char* name;
    std::string verifier;
    bool reuse;
    long status;
  };
  const Case cases[] = {
      {"right verifier", kVerifier, false, 200},
      {"wrong verifier", std::string(kVerifier).replace(0, 1, "b"), false, 400},
      {"code used twice", kVerifier, true, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string code = sign_in_code(s, "ben@velmo.test", kVerifier);
    if (c.reuse)
      post_json(s.base() + "/api/desktop/token", {{"code", code}, {"verifier", kVerifier}});
    Reply r =
        post_json(s.base() + "/api/desktop/token", {{"code", code}, {"verifier", c.verifier}});
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.status == 200) {
      EXPECT_EQ(r.data()["user"]["id"], "u-ben");
      EXPECT_EQ(r.data()["user"]["email"], "ben@velmo.test");
      EXPECT_FALSE(r.data()["token"].get<std::string>().empty());
    } else {
      EXPECT_TRUE(r.json_body().contains("message"));
      EXPECT_TRUE(r.json_body().contains("error"));
    }
    // Whatever happened, the code is gone now.
    Reply again =
        post_json(s.base() + "/api/desktop/token", {{"code", code}, {"verifier", kVerifier}});
    EXPECT_EQ(again.status, 400);
  }
}

TEST(Auth, SessionLivesUntilSignOut) {
  TestServer s;
  std::string code = sign_in_code(s, "chloe@velmo.test", kVerifier);
  Reply t = post_json(s.base() + "/api/desktop/token", {{"code", code}, {"verifier", kVerifier}});
  std::string token = t.data()["token"];
  Reply session = get(s.base() + "/api/auth/get-session", token);
  ASSERT_EQ(session.status, 200);
  EXPECT_EQ(session.json_body()["user"]["id"], "u-chloe");
  EXPECT_EQ(post_json(s.base() + "/api/auth/sign-out", json::object(), token).status, 200);
  Reply after = get(s.base() + "/api/auth/get-session", token);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.json_body()["error"], "UNAUTHORIZED");
  EXPECT_EQ(get(s.base() + "/api/workspaces", token).status, 401);
  EXPECT_EQ(get(s.base() + "/api/auth/get-session").status, 401);
}

TEST(Auth, PageEscapesTheAddressAndRefusesBrokenLinks) {
  TestServer s;
  std::string challenge = pkce_challenge(kVerifier);
  Reply page =
      get(auth_url(s, challenge, "abc_DEF-1", "4567", "%22%3E%3Cscript%3Ex%3C%2Fscript%3E%40a.b"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  EXPECT_NE(page.body.find("&quot;&gt;&lt;script&gt;"), std::string::npos);
  const struct {
    std::string challenge, state, port;
  } broken[] = {{"short", "abc", "4567"}, {challenge, "a%25b", "4567"}, {challenge, "", "4567"},
                {challenge, "abc", "0"},  {challenge, "abc", "70000"},  {challenge, "abc", "12ab"}};
  for (const auto& b : broken)
    EXPECT_EQ(get(auth_url(s, b.challenge, b.state, b.port)).status, 400)
        << b.state << " " << b.port;
}

TEST(Auth, AutoSignInRedirectsAtOnceAndNewAddressesGetAUser) {
  TestServer s(false, "newcomer.person@example.test");
  Reply page = get(auth_url(s, pkce_challenge(kVerifier), "xyz", "6000"));
  ASSERT_EQ(page.status, 303);
  std::string code = code_of(page.headers["location"]);
  Reply t = post_json(s.base() + "/api/desktop/token", {{"code", code}, {"verifier", kVerifier}});
  ASSERT_EQ(t.status, 200);
  EXPECT_EQ(t.data()["user"]["email"], "newcomer.person@example.test");
  EXPECT_EQ(t.data()["user"]["name"], "Newcomer Person");
  // An empty service gives a new user a workspace of its own.
  Reply ws = get(s.base() + "/api/workspaces", t.data()["token"]);
  ASSERT_EQ(ws.data().size(), 1u);
  EXPECT_EQ(ws.data()[0]["role"], "owner");
}

}  // namespace
}  // namespace devserver::test
