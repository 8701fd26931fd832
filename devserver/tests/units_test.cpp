// Small pieces: times, encodings, the minisign texts, a conversation's text.
#include "app.hpp"
#include "minisign.hpp"
#include "util.hpp"
#include "views.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

TEST(Units, TimesHaveOneWidthAndParseBack) {
  TimePoint t = TimePoint(std::chrono::milliseconds(1748768700000));  // 2025-06-01T09:05:00Z
  EXPECT_EQ(iso_time(t), "2025-06-01T09:05:00.000Z");
  EXPECT_EQ(iso_time(t + std::chrono::milliseconds(7)), "2025-06-01T09:05:00.007Z");
  const struct {
    const char* text;
    const char* normal;
  } cases[] = {{"2025-06-01T09:05:00Z", "2025-06-01T09:05:00.000Z"},
               {"2025-06-01T09:05:00.5Z", "2025-06-01T09:05:00.500Z"},
               {"2025-06-01T11:05:00.123+02:00", "2025-06-01T09:05:00.123Z"},
               {"2025-06-01T04:05:00-05:00", "2025-06-01T09:05:00.000Z"}};
  for (const auto& c : cases) {
    auto p = parse_iso(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(iso_time(*p), c.normal);
  }
  for (const char* bad : {"", "2025-06-01", "2025-13-01T00:00:00Z", "2025-06-01T09:05:00",
                          "2025-06-01T09:05:00Zjunk"})
    EXPECT_FALSE(parse_iso(bad)) << bad;
}

TEST(Units, EncodingsAndIds) {
  EXPECT_EQ(percent_decode("a%20b+c", true), "a b c");
  EXPECT_EQ(percent_decode("a%2", false), "a%2");
  EXPECT_EQ(percent_encode("a+b é"), "a%2Bb%20%C3%A9");
  EXPECT_EQ(html_escape("<a href=\"x\">&"), "&lt;a href=&quot;x&quot;&gt;&amp;");
  EXPECT_TRUE(is_safe_id("m-123"));
  EXPECT_FALSE(is_safe_id(""));
  EXPECT_FALSE(is_safe_id("a_b"));
  EXPECT_FALSE(is_safe_id(std::string(65, 'a')));
  EXPECT_EQ(*unbase64(base64("hello!?")), "hello!?");
}

TEST(Units, PublicKeyTextHasTheClientsShape) {
  auto key = load_signing_key(std::string(VELMO_DEVSERVER_DATA_DIR) + "/release-signing.json");
  ASSERT_TRUE(key);
  std::string text = public_key_text(*key);
  EXPECT_EQ(text, "untrusted comment: minisign public key " + key_id_hex(*key) + "\n" +
                      text.substr(text.find('\n') + 1));
  EXPECT_EQ(base64(text).size(), 152u);
  std::string sig = sign_text(*key, "package", "timestamp:1\tfile:x");
  EXPECT_TRUE(verify_text(text, "package", sig));
  std::string forged = sig;
  forged.replace(forged.find("timestamp:1"), 11, "timestamp:2");
  EXPECT_FALSE(verify_text(text, "package", forged));  // the trusted comment is signed too
}

// The page of conversations writes each one's text itself: read back, it is
// the conversation's JSON, whatever bytes its member ids hold.
TEST(Units, AConversationWrittenAsTextReadsAsItsJson) {
  boost::asio::io_context ioc;
  App app(Config{}, ioc);
  Channel c;
  c.id = "c-odd";
  c.name = "odd \"names\"";
  c.created_at = "2025-06-01T09:05:00.000Z";
  c.member_ids = {"u-plain", "u-\"quoted\"", "u-back\\slash", std::string("u-\x01\x1f\n", 5),
                  "u-\xc3\xa9"};
  c.members["u-plain"] = Membership{};
  for (const char* viewer : {"u-plain", "u-other"}) {
    std::string text = "[";
    write_channel(text, app, c, viewer);
    text += ",";
    write_channel(text, app, c, viewer);
    text += "]";
    const json read = json::parse(text);
    EXPECT_EQ(read[0], channel_json(app, c, viewer)) << viewer;
    EXPECT_EQ(read[1], read[0]);
  }
}

}  // namespace
}  // namespace devserver
