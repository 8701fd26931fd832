#include <glib.h>
#include <gtest/gtest.h>

#include <regex>

#include "commands/auth/api.hpp"
#include "commands/auth/browser_sign_in.hpp"
#include "framework/encoding.hpp"
#include "framework/text.hpp"
#include "service/api_reply.hpp"
#include "service/http_status_text.hpp"
#include "service/service.hpp"

namespace velmo {
namespace {

TEST(ApiPath, Guard) {
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {"/", true},
      {"/me", true},
      {"", false},
      {"me", false},
      {"//me", false},
      {"/a//b", true},
      {"/a\\b", false},
      {"/a/../b", false},
      {"/files/x..y", false},
      {"/preview?url=http://x", false},
      {"/preview?url=http%3A%2F%2Fx", true},
      {"/search?q=wait...", false},
      {"/channels/C1/messages?limit=50&before=a%20b", true},
      // Escaped dot segments, once or twice over, in either case.
      {"/%2e%2e/admin", false},
      {"/a/%2E%2E/b", false},
      {"/a/.%2e/b", false},
      {"/a/%2e./b", false},
      {"/a/%252e%252e/b", false},
      {"/a/%25252E%25252E/b", false},
      {"/%2F%2Fevil.example/x", false},
      {"/a%5C..%5Cb", false},
      {"/a%5cb", false},
      {"/x/http%3A%2F%2Fevil", false},
      {"/a%0d%0aX-Extra:1", false},
      {"/a%00b", false},
      {"/a\r\nb", false},
      // Dot segments with a parameter, escaped with theirs, or escaped twice
      // over piece by piece.
      {"/a/%2e%2e;/me", false},
      {"/a/%2e%2e;x=1/me", false},
      {"/a/%2e%2e%3b/me", false},
      {"/a/%2E%2E%3B/me", false},
      {"/a/%252e%2e/me", false},
      {"/a/%25%32%65%25%32%65/me", false},
      {"/a/%25%32%65%2e;/me", false},
      {"/a/%2e%2e%2e/me", false},
      // Look-alike dots and overlong forms of one.
      {"/a/%c0%ae%c0%ae/me", false},
      {"/a/%ef%bc%8e%ef%bc%8e/me", false},
      {"/a/\xEF\xBC\x8E\xEF\xBC\x8E/me", false},
      {"/a/%e2%80%a5/me", false},
      // One dot, or dots apart, stay as the plain rule has them.
      {"/a/./me", true},
      {"/a/%2e/me", true},
      {"/a/%2e;x/me", true},
      {"/a/%2ex%2e/me", true},
      // Escaped dots in the query pass; a percent sign that starts no escape
      // stays as it is.
      {"/search?q=wait%2E%2E%2E", true},
      {"/files/100%25", true},
      {"/files/a%zz", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_api_path(c.path), c.ok) << c.path;
}

std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

// A server that normalises a path (NFKC) reads every character whose
// compatibility form holds a full stop as that form: next to a dot, each is
// refused exactly when the normalised path holds two in a row. (Above the
// third plane no character has a compatibility form.)
TEST(ApiPath, EveryCharacterThatNormalisesToAFullStopCounts) {
  for (char32_t c = 0x80; c <= 0x2FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string ch = utf8_of(c);
    for (const std::string& path : {"/a/" + ch + ".", "/a/." + ch}) {
      gchar* normal =
          g_utf8_normalize(path.data(), static_cast<gssize>(path.size()), G_NORMALIZE_NFKC);
      ASSERT_NE(normal, nullptr);
      const bool dots = std::string_view(normal).find("..") != std::string_view::npos;
      g_free(normal);
      ASSERT_EQ(is_api_path(path), !dots)
          << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(ApiMethod, UpperCasedTokens) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"get", "GET"},
      {"patch", "PATCH"},
      {"Post", "POST"},
      {"FETCH", "FETCH"},
      {"x-y_z!", "X-Y_Z!"},
      {"po\u017Ft", "POST"},
      {"", std::nullopt},
      {"GE T", std::nullopt},
      {"G\u00C9T", std::nullopt},
      {"GET\n", std::nullopt},
      {"a(b", std::nullopt},
      // Not UTF-8: refused before any case mapping reads past the text.
      {std::string("GE\xA3\xF5\xD0\xDA"
                   "2") +
           std::string(40, '\xFD') + "ET",
       std::nullopt},
      {"get\xC3", std::nullopt},
      {std::string("GE\0T", 4), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_method(c.in), c.out) << c.in;
}

TEST(ApiReplyJson, StatusFirstAndStandardEscapes) {
  EXPECT_EQ(reply_json({204, ""}), R"({"status":204,"body":""})");
  EXPECT_EQ(reply_json({500, "a\"b\\c\n\x01 é/<"}),
            "{\"status\":500,\"body\":\"a\\\"b\\\\c\\n\\u0001 é/<\"}");
  JsonObjectWriter writer;
  writer.key("uploadId");
  writer.string_value("u1");
  write_status_field(writer, 200);
  EXPECT_EQ(writer.finish(), R"({"uploadId":"u1","status":200})");
}

// The reply's own writer must write every body exactly as the JSON library
// would: each byte alone, runs of plain bytes around escapes, and text that
// is not UTF-8 (which becomes U+FFFD).
TEST(ApiReplyJson, BodyTextAsTheJsonLibraryWritesIt) {
  std::vector<std::string> bodies;
  for (int b = 0; b < 256; ++b) bodies.emplace_back(1, static_cast<char>(b));
  bodies.insert(bodies.end(),
                {"", std::string(40, 'x') + "\"" + std::string(40, 'y'),
                 R"({"data":[{"name":"a\"b","t":"\u00e9"}]})", "\x7F\u00e9\u20ac\U0001F600 end",
                 std::string("tab\there\0nul", 13), "\x1F\x08\x0C\r\n", "bad \xC3 tail",
                 std::string(20, 'a') + "\xED\xA0\x80" + std::string(20, 'b')});
  for (const std::string& body : bodies) {
    Json expected = {{"status", 200}, {"body", body}};
    EXPECT_EQ(reply_json({200, body}),
              "{\"status\":200,\"body\":" + to_json_text(expected["body"]) + "}")
        << testing::PrintToString(body);
  }
}

TEST(ApiMime, WellFormedTypesOnly) {
  for (const char* ok : {"image/png", "text/plain", "application/octet-stream",
                         "text/plain; charset=utf-8", "multipart/x;a=\"b c\"", "x/y;"})
    EXPECT_TRUE(is_mime_type(ok)) << ok;
  for (const char* bad : {"", "image", "image/", "/png", "image/png extra", "image png",
                          "text/plain; charset", "a/b;c=\"open"})
    EXPECT_FALSE(is_mime_type(bad)) << bad;
}

TEST(Texts, UserAgentAndStatusLines) {
  EXPECT_STREQ(USER_AGENT, "BraskVelmo-Desktop/0.4.1");
  struct Case {
    std::uint16_t status;
    const char* text;
  } cases[] = {
      {503, "HTTP 503 Service Unavailable"},
      {403, "HTTP 403 Forbidden"},
      {100, "HTTP 100 Continue"},
      {103, "HTTP 103 Early Hints"},
      {226, "HTTP 226 IM Used"},
      {308, "HTTP 308 Permanent Redirect"},
      {413, "HTTP 413 Payload Too Large"},
      {418, "HTTP 418 I'm a teapot"},
      {421, "HTTP 421 Misdirected Request"},
      {425, "HTTP 425 Too Early"},
      {451, "HTTP 451 Unavailable For Legal Reasons"},
      {511, "HTTP 511 Network Authentication Required"},
      // Codes of a proxy's or server's own have no standard phrase.
      {444, "HTTP 444 <unknown status code>"},
      {499, "HTTP 499 <unknown status code>"},
      {599, "HTTP 599 <unknown status code>"},
      {0, "HTTP 0 <unknown status code>"},
      {306, "HTTP 306 <unknown status code>"},
      {999, "HTTP 999 <unknown status code>"},
  };
  for (const auto& c : cases) EXPECT_EQ(http_status_text(c.status), c.text);
}

TEST(Utf8, LossyDecodingReplacesEachMaximalBadRun) {
  EXPECT_EQ(utf8_lossy("plain é"), "plain é");
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(utf8_lossy("\xE2\x82"), "\uFFFD");                  // truncated sequence: one mark
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // surrogate: three
  EXPECT_EQ(utf8_lossy(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(trim_white_space("\u00A0 \tAna@X.io \u3000\n"), "Ana@X.io");
}

// A bad byte anywhere, inside or after a long run of ASCII, is found.
TEST(Utf8, TakenBytesAreReadLikeAnyOthers) {
  const std::string ascii(19, 'a');
  for (const char* bad : {"\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    for (size_t at = 0; at <= ascii.size(); ++at) {
      std::string bytes = ascii.substr(0, at) + bad + ascii.substr(at);
      EXPECT_FALSE(is_utf8(bytes)) << at;
      EXPECT_EQ(utf8_lossy_taken(bytes), utf8_lossy(bytes)) << at;
    }
  }
  for (const std::string& good :
       {ascii, ascii + "\u00e9" + ascii, std::string("\U0001F600") + ascii,
        std::string(ascii.data(), 8), std::string()}) {
    EXPECT_TRUE(is_utf8(good));
    EXPECT_EQ(utf8_lossy_taken(good), good);
  }
}

TEST(SignIn, UrlEncode) {
  EXPECT_EQ(url_encode("a+b"), "a%2Bb");
  EXPECT_EQ(url_encode("\u00E9"), "%C3%A9");
  EXPECT_EQ(url_encode("Ana.B-c_d~@x.io"), "Ana.B-c_d~%40x.io");
  EXPECT_EQ(url_encode(" /?&="), "%20%2F%3F%26%3D");
}

TEST(SignIn, PkceChallengeIsS256) {
  // RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::string c = pkce_challenge(new_flow_secret());
  EXPECT_TRUE(std::regex_match(c, std::regex("[A-Za-z0-9_-]{43}"))) << c;
}

TEST(SignIn, FlowSecretsAreTwoVersion4Uuids) {
  std::string a = new_flow_secret(), b = new_flow_secret();
  for (const auto& s : {a, b}) {
    ASSERT_TRUE(std::regex_match(s, std::regex("[0-9a-f]{64}"))) << s;
    EXPECT_EQ(s[12], '4');
    EXPECT_EQ(s[32 + 12], '4');
    EXPECT_NE(std::string("89ab").find(s[16]), std::string::npos);
    EXPECT_NE(std::string("89ab").find(s[32 + 16]), std::string::npos);
  }
  EXPECT_NE(a, b);
}

TEST(SignIn, SignInValues) {
  EXPECT_TRUE(is_sign_in_value("abc-DEF_123"));
  EXPECT_TRUE(is_sign_in_value(std::string(200, 'a')));
  EXPECT_FALSE(is_sign_in_value(std::string(201, 'a')));
  for (const char* bad : {"", "a%20", "a.b", "a+b", "\u00E9", "a b"})
    EXPECT_FALSE(is_sign_in_value(bad)) << bad;
}

TEST(SignIn, AddressRules) {
  std::string local_250(250, 'a');
  struct Case {
    std::string address;
    bool ok;
  } cases[] = {
      {"ana@velmo.test", true},
      {"Ana@Velmo.Test", true},
      {"a@b..c", true},
      {"ana.@velmo.test", true},
      {std::string(245, 'a') + "@velmo.io", true},   // 254 bytes
      {std::string(246, 'a') + "@velmo.io", false},  // 255 bytes
      {"@velmo.test", false},
      {"ana@velmo", false},
      {"ana@.velmo.test", false},
      {"ana@velmo.test.", false},
      {"ana@velmo@test.io", false},
      {"an a@velmo.test", false},
      {"an\ta@velmo.test", false},
      {"an\u00A0a@velmo.test", false},
      {"an\u0085a@velmo.test", false},
      {"an\x7F"
       "a@velmo.test",
       false},
      {"ana", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_sign_in_email(c.address), c.ok) << c.address;
}

TEST(SignIn, CallbackParsing) {
  struct Case {
    std::string request;
    std::optional<std::pair<std::string, std::string>> code_state;
  } cases[] = {
      {"GET /callback?code=abc&state=s1 HTTP/1.1\r\nHost: x\r\n\r\n", {{"abc", "s1"}}},
      {"POST /callback?state=s1&code=abc HTTP/1.1\r\n\r\n", {{"abc", "s1"}}},
      {"GET /callback?code=a&code=b&state=s HTTP/1.1\r\n", {{"b", "s"}}},
      {"GET /callback?x&code=a&y=1&state=s HTTP/1.1", {{"a", "s"}}},
      {"  GET \t /callback?code=a&state=s", {{"a", "s"}}},
      {"GET\u00A0/callback?code=a&state=s HTTP/1.1", {{"a", "s"}}},
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET /callback HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET /callback? HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET /callback?code=" + std::string(201, 'a') + "&state=s HTTP/1.1", std::nullopt},
      {"GET /callback?code=a%41&state=s HTTP/1.1", std::nullopt},
      {"GET /callback?code=a+b&state=s HTTP/1.1", std::nullopt},
      {"GET /callback?code=a HTTP/1.1", std::nullopt},
      {"GET /callback?code=&state=s HTTP/1.1", std::nullopt},
      {"GET /callback?Code=a&state=s HTTP/1.1", std::nullopt},
      {"GET\n/callback?code=a&state=s", std::nullopt},
      {"GET /Callback?code=a&state=s", std::nullopt},
      {"", std::nullopt},
      {"/callback?code=a&state=s", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_callback(c.request);
    ASSERT_EQ(parsed.has_value(), c.code_state.has_value()) << c.request;
    if (parsed) {
      EXPECT_EQ(parsed->code, c.code_state->first);
      EXPECT_EQ(parsed->state, c.code_state->second);
    }
  }
}

// An answer of the sign-in listener as a browser reads it: the head up to
// the empty line, and a body of exactly the declared length in bytes.
struct ListenerAnswer {
  std::string head, body;
};
ListenerAnswer read_answer(const std::string& answer) {
  const size_t split = answer.find("\r\n\r\n");
  if (split == std::string::npos) return {};
  ListenerAnswer read{answer.substr(0, split + 4), answer.substr(split + 4)};
  std::smatch length;
  static const std::regex declared("\r\nContent-Length: ([0-9]+)\r\n");
  if (!std::regex_search(read.head, length, declared) || std::stoul(length[1]) != read.body.size())
    return {};
  return read;
}

TEST(SignIn, PagesAndReplies) {
  // Anything but a callback: a 404 with nothing after its head, and the
  // connection closes.
  ListenerAnswer refusal = read_answer(REFUSAL_REPLY);
  EXPECT_EQ(refusal.head.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << refusal.head;
  EXPECT_NE(refusal.head.find("\r\nConnection: close\r\n"), std::string::npos);
  EXPECT_EQ(refusal.body, "");

  ListenerAnswer page = read_answer(sign_in_reply_page("T <x>", "B"));
  EXPECT_EQ(page.head,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                std::to_string(page.body.size()) +
                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
  EXPECT_NE(page.body.find("<main><h1>T <x></h1><p>B</p></main>"), std::string::npos);
  EXPECT_EQ(page.body.find("TITLE"), std::string::npos);
  EXPECT_EQ(page.body.find("BODY"), std::string::npos);
  // Text beyond ASCII arrives whole: counted in bytes, read as UTF-8.
  ListenerAnswer wide = read_answer(sign_in_reply_page("\u00E9\u00E9", "\u20AC"));
  EXPECT_NE(wide.body.find("<h1>\u00E9\u00E9</h1><p>\u20AC</p>"), std::string::npos);
  EXPECT_NE(wide.body.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(escape_page_text("Code <expired> & \"x\" 'y'"),
            "Code &lt;expired&gt; &amp; &quot;x&quot; 'y'");
}

TEST(SignIn, ErrorTextOfARefusedExchange) {
  EXPECT_EQ(sign_in_error_text(Json{{"message", "Code <expired>"}}), "Code <expired>");
  for (const Json& other : {Json(nullptr), Json{{"message", ""}}, Json{{"message", 3}},
                            Json::array({"message"}), Json("message"), Json{{"error", "X"}}})
    EXPECT_EQ(sign_in_error_text(other), "That sign-in expired. Try again.") << other;
}

}  // namespace
}  // namespace velmo
