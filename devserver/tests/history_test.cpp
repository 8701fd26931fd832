// Generated histories, paging both ways through them, acting as others on
// messages, and profile pictures on the https listener.
#include "test_client.hpp"

#include <gtest/gtest.h>

#include <set>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

json fill(TestServer& s, const json& body) {
  Reply r = post_json(s.base() + "/_control/fill", body);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.data();
}

// Every top-level message of the channel, walking back from the latest page.
std::vector<json> page_back(TestServer& s, const std::string& token, const std::string& channel) {
  std::vector<json> all;
  std::string before;
  for (int pages = 0; pages < 100; ++pages) {
    std::string url = s.base() + kChat + "/channels/" + channel + "/messages";
    if (!before.empty()) url += "?before=" + before;
    json page = get(url, token).data();
    std::vector<json> got = page["messages"];
    all.insert(all.begin(), got.begin(), got.end());
    if (!page["hasMore"].get<bool>() || got.empty()) break;
    before = got.front()["id"];
  }
  return all;
}

TEST(History, FillsBeforeTheOwnMessagesAndPagesBackToTheStart) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::size_t own = page_back(s, token, "c-general").size();
  json filled = fill(s, {{"channelId", "c-general"}, {"count", 600}});
  EXPECT_EQ(filled["count"], 600);

  std::vector<json> all = page_back(s, token, "c-general");
  ASSERT_EQ(all.size(), own + 600);
  EXPECT_EQ(all.front()["id"], filled["first"]);
  EXPECT_EQ(all[599]["id"], filled["last"]);

  std::set<std::string> days, senders;
  int close_runs = 0, edited = 0, reacted = 0, multi_line = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const json& m = all[i];
    if (i > 0)
      EXPECT_LE(all[i - 1]["createdAt"].get<std::string>(), m["createdAt"].get<std::string>());
    if (i >= 600) continue;
    days.insert(m["createdAt"].get<std::string>().substr(0, 10));
    senders.insert(m["senderId"].get<std::string>());
    if (i > 0 && all[i - 1]["senderId"] == m["senderId"]) ++close_runs;
    if (!m["editedAt"].is_null()) ++edited;
    if (!m["reactions"].empty()) ++reacted;
    if (m["body"].get<std::string>().find('\n') != std::string::npos) ++multi_line;
  }
  EXPECT_GE(days.size(), 3u);
  EXPECT_GE(senders.size(), 3u);
  EXPECT_GT(close_runs, 100);
  EXPECT_GT(edited, 50);
  EXPECT_GT(reacted, 50);
  EXPECT_GT(multi_line, 20);

  // An edited message keeps what it said before.
  auto it =
      std::find_if(all.begin(), all.end(), [](const json& m) { return !m["editedAt"].is_null(); });
  json edits =
      get(s.base() + kChat + "/messages/" + (*it)["id"].get<std::string>() + "/edits", token)
          .data();
  EXPECT_EQ(edits["previous"].size(), 1u);
}

TEST(History, PagesForwardFromTheStartToTheEnd) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  json filled = fill(s, {{"channelId", "c-general"}, {"count", 180}});
  std::size_t total = page_back(s, token, "c-general").size();

  // From the first message: pages of 50 until nothing newer is left.
  std::size_t seen = 1;
  std::string after = filled["first"];
  bool newer = true;
  for (int pages = 0; newer && pages < 20; ++pages) {
    json page =
        get(s.base() + kChat + "/channels/c-general/messages?after=" + after + "&limit=50", token)
            .data();
    std::vector<json> got = page["messages"];
    ASSERT_LE(got.size(), 50u);
    seen += got.size();
    newer = page["hasNewer"];
    if (!got.empty()) after = got.back()["id"];
  }
  EXPECT_EQ(seen, total);
  // At the very end, a page after the last message is empty and says so.
  json end = get(s.base() + kChat + "/channels/c-general/messages?after=" + after, token).data();
  EXPECT_TRUE(end["messages"].empty());
  EXPECT_FALSE(end["hasNewer"].get<bool>());
  // At the very start, a page before the first message is empty and has no more.
  json start = get(s.base() + kChat +
                       "/channels/c-general/messages?before=" + filled["first"].get<std::string>(),
                   token)
                   .data();
  EXPECT_TRUE(start["messages"].empty());
  EXPECT_FALSE(start["hasMore"].get<bool>());
}

TEST(History, SetsTheReadersPositionFromTheEnd) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  fill(s,
       {{"channelId", "c-general"}, {"count", 600}, {"readerId", "u-ana"}, {"unreadFromEnd", 40}});
  json channels = get(s.base() + kChat + "/channels", token).data();
  if (channels.is_object()) channels = channels["items"];
  auto general = std::find_if(channels.begin(), channels.end(),
                              [](const json& c) { return c["id"] == "c-general"; });
  ASSERT_NE(general, channels.end());
  EXPECT_EQ((*general)["unreadCount"], 40);
}

TEST(History, RefusesBadFills) {
  TestServer s;
  EXPECT_EQ(
      post_json(s.base() + "/_control/fill", {{"channelId", "c-general"}, {"count", 0}}).status,
      400);
  EXPECT_EQ(post_json(s.base() + "/_control/fill", {{"channelId", "c-none"}, {"count", 5}}).status,
            404);
  EXPECT_EQ(post_json(s.base() + "/_control/fill",
                      {{"channelId", "c-general"}, {"count", 5}, {"readerId", "u-nobody"}})
                .status,
            404);
}

TEST(ActAs, EditAndDeleteSendTheFramesOfTheOwnActions) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  WsClient ws(s.port, ticket(s, ana));
  Reply edited = post_json(s.base() + "/_control/as/u-ben/edit",
                           {{"messageId", "m-standup"}, {"body", "Stand-up at 10."}});
  ASSERT_EQ(edited.status, 200) << edited.body;
  json frame = ws.next("chat.message.updated");
  EXPECT_EQ(frame["message"]["id"], "m-standup");
  EXPECT_EQ(frame["message"]["body"], "Stand-up at 10.");
  EXPECT_FALSE(frame["message"]["editedAt"].is_null());
  json edits = get(s.base() + kChat + "/messages/m-standup/edits", ana).data();
  EXPECT_EQ(edits["previous"][0]["body"], "Stand-up moves to 09:30 from Monday. <!channel>");

  // Only the author edits; an admin may delete others' messages, a member may not.
  EXPECT_EQ(
      post_json(s.base() + "/_control/as/u-ben/edit", {{"messageId", "m-welcome"}, {"body", "x"}})
          .status,
      403);
  EXPECT_EQ(
      post_json(s.base() + "/_control/as/u-chloe/delete", {{"messageId", "m-standup"}}).status,
      403);
  ASSERT_EQ(post_json(s.base() + "/_control/as/u-ben/delete", {{"messageId", "m-standup"}}).status,
            200);
  json gone = ws.next("chat.message.updated");
  EXPECT_EQ(gone["message"]["id"], "m-standup");
  EXPECT_TRUE(gone["message"]["deleted"].get<bool>());
  EXPECT_EQ(post_json(s.base() + "/_control/as/u-ben/delete", {{"messageId", "m-standup"}}).status,
            404);
}

TEST(Avatars, PicturesAreServedFromTheHttpsListener) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
  Call up;
  up.method = "POST";
  up.url = s.base() + "/api/me/avatar";
  up.token = token;
  up.headers = {"Content-Type: multipart/form-data; boundary=XyZ"};
  up.body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      png + "\r\n--XyZ--\r\n";
  Reply r = send(up);
  ASSERT_EQ(r.status, 200) << r.body;
  std::string url = r.data()["image"];
  EXPECT_EQ(
      url.rfind("https://127.0.0.1:" + std::to_string(s.https_port) + "/api/avatars/u-ana?v=", 0),
      0u);
  Reply picture = get(url);
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, png);
  EXPECT_EQ(get(s.base() + "/api/me/profile", token).data()["image"], url);
}

}  // namespace
}  // namespace devserver::test
