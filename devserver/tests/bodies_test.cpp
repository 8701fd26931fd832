// Message bodies come back byte for byte: markup tokens, HTML-like text,
// astral characters, "\r\n" and the longest body, through posting, editing,
// the message page and the realtime stream.
#include "test_client.hpp"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

const std::vector<std::string>& bodies() {
  static const std::vector<std::string> table = {
      "<@u-ben> <!here> <!channel> <@u-gone> :bv-fire: velmo://message/ws-harbour/m-1",
      "<script>alert(1)</script> <img src=x onerror=\"y\"> &amp; &lt;b&gt; 'q' \\ \t \"end\"",
      "astral 🚀 𝒜 𝟘 🧪 and \u2028line\u2029para \u202Eevil\u202C",
      "first line\r\nsecond line\r\n\r\n```\r\ncode\r\n```",
      // 25,000 UTF-16 units either way: BMP letters, then astral pairs.
      repeat("é", 25000),
      repeat("🚀", 12500),
  };
  return table;
}

json find_message(const json& page, const std::string& id) {
  for (const auto& m : page["messages"])
    if (m["id"] == id) return m;
  return json();
}

TEST(Bodies, ComeBackByteForByteEverywhere) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  WsClient ben(s.port, ticket(s, s.token_for("ben@velmo.test")));
  ben.next("ready");
  const auto& table = bodies();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string& body = table[i];
    SCOPED_TRACE("body " + std::to_string(i));
    Reply posted =
        post_json(s.base() + kChat + "/channels/c-general/messages", {{"body", body}}, ana);
    ASSERT_EQ(posted.status, 200) << posted.body.substr(0, 200);
    EXPECT_EQ(posted.data()["body"].get<std::string>(), body);
    std::string id = posted.data()["id"];
    json frame = ben.next("chat.message");
    EXPECT_EQ(frame["message"]["body"].get<std::string>(), body);
    json page = get(s.base() + kChat + "/channels/c-general/messages", ana).data();
    EXPECT_EQ(find_message(page, id)["body"].get<std::string>(), body);

    // Edited to the next body of the table.
    const std::string& edited = table[(i + 1) % table.size()];
    Reply patched =
        call_json("PATCH", s.base() + kChat + "/messages/" + id, {{"body", edited}}, ana);
    ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 200);
    EXPECT_EQ(patched.data()["body"].get<std::string>(), edited);
    EXPECT_EQ(ben.next("chat.message.updated")["message"]["body"].get<std::string>(), edited);
    page = get(s.base() + kChat + "/channels/c-general/messages", ana).data();
    EXPECT_EQ(find_message(page, id)["body"].get<std::string>(), edited);
  }
}

}  // namespace
}  // namespace devserver::test
