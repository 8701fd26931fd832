// The realtime stream: single-use tickets, ready, pings, messages, typing, presence.
#include "test_client.hpp"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

TEST(Realtime, TicketsAreSingleUse) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string t = ticket(s, token);
  ASSERT_FALSE(t.empty());
  WsClient first(s.port, t);
  json ready = first.next("ready");
  EXPECT_EQ(ready["online"], json::array({"u-ana"}));
  EXPECT_THROW(WsClient(s.port, t), std::exception);
  EXPECT_THROW(WsClient(s.port, "made-up"), std::exception);
  Reply plain = get(s.base() + "/api/chat/ws?ticket=" + ticket(s, token));
  EXPECT_EQ(plain.status, 426);
  EXPECT_EQ(post_json(s.base() + kChat + "/ws-ticket", json::object()).status, 401);
}

TEST(Realtime, PingsComeOftenAndPongsAreTaken) {
  TestServer s(true, "", 50);
  WsClient ws(s.port, ticket(s, s.token_for("ben@velmo.test")));
  ws.next("ready");
  ws.next("ping");
  ws.send({{"type", "pong"}});
  ws.next("ping");
}

TEST(Realtime, MessagesReachEveryMemberSocketTheSendersToo) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  std::string ben = s.token_for("ben@velmo.test");
  WsClient ana1(s.port, ticket(s, ana));
  WsClient ana2(s.port, ticket(s, ana));
  WsClient ben1(s.port, ticket(s, ben));
  ana1.next("ready");
  ana2.next("ready");
  ben1.next("ready");
  post_json(s.base() + kChat + "/channels/d-ana-ben/messages",
            {{"body", "Lunch?"}, {"clientId", "k1"}}, ana);
  for (WsClient* own : {&ana1, &ana2}) {
    json f = own->next("chat.message");
    EXPECT_EQ(f["message"]["clientId"], "k1");
    EXPECT_EQ(f["notify"], false);
  }
  json theirs = ben1.next("chat.message");
  EXPECT_EQ(theirs["message"]["body"], "Lunch?");
  EXPECT_EQ(theirs["notify"], true);  // a direct message
}

TEST(Realtime, TypingPresenceAndStatusGoToTheOthers) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  std::string ben = s.token_for("ben@velmo.test");
  WsClient a(s.port, ticket(s, ana));
  a.next("ready");
  WsClient b(s.port, ticket(s, ben));
  json ready = b.next("ready");
  EXPECT_EQ(ready["online"].size(), 2u);
  json presence = a.next("chat.presence");
  EXPECT_EQ(presence["userId"], "u-ben");
  EXPECT_EQ(presence["online"], true);

  b.send({{"type", "typing"}, {"channelId", "c-general"}, {"threadId", nullptr}});
  json typing = a.next("chat.typing");
  EXPECT_EQ(typing["userId"], "u-ben");
  EXPECT_EQ(typing["name"], "Ben Okafor");

  post_json(s.base() + "/_control/as/u-dev/status", {{"away", true}});
  json status = b.next("chat.status");
  EXPECT_EQ(status["userId"], "u-dev");
  EXPECT_EQ(status["away"], true);

  // Ben's own typing never comes back to him (checked last: a wait that ends empty closes the
  // socket).
  b.send({{"type", "typing"}, {"channelId", "c-general"}, {"threadId", nullptr}});
  EXPECT_FALSE(b.sees("chat.typing", 300));
}

TEST(Realtime, ReactionsAndReadsAndRemoval) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  WsClient a1(s.port, ticket(s, ana));
  WsClient a2(s.port, ticket(s, ana));
  a1.next("ready");
  a2.next("ready");
  post_json(s.base() + "/_control/as/u-ben/react", {{"messageId", "m-welcome"}, {"emoji", "👋"}});
  json reaction = a1.next("chat.reaction");
  EXPECT_EQ(reaction["reactions"][0]["users"], json::array({"u-ben"}));
  json reacted = a1.next("chat.reacted");
  EXPECT_EQ(reacted["actorId"], "u-ben");
  EXPECT_EQ(reacted["emoji"], "👋");
  a1.send({{"type", "read"}, {"channelId", "c-general"}});
  EXPECT_EQ(a2.next("chat.read")["channelId"], "c-general");
  post_json(s.base() + "/_control/as/u-ana/remove", json::object());
  EXPECT_EQ(a2.next("access")["reason"], "removed");
}

TEST(Realtime, NotifyIsFalseWhileTheRecipientIsPausedOrHasMuted) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  WsClient a(s.port, ticket(s, ana));
  a.next("ready");
  auto ben_posts = [&](const std::string& channel, const std::string& body) {
    post_json(s.base() + "/_control/as/u-ben/post", {{"channelId", channel}, {"body", body}});
    return a.next("chat.message");
  };
  auto ben_reacts = [&](const std::string& message) {
    post_json(s.base() + "/_control/as/u-ben/react",
              {{"messageId", message}, {"emoji", "\U0001F44B"}});
    return a.next("chat.reacted");
  };
  json mine = post_json(s.base() + kChat + "/channels/c-general/messages",
                        {{"body", "Mine"}, {"clientId", "k-mine"}}, ana)
                  .data();
  a.next("chat.message");
  EXPECT_EQ(ben_posts("d-ana-ben", "Lunch?")["notify"], true);
  EXPECT_EQ(ben_posts("c-general", "<@u-ana> look")["notify"], true);
  EXPECT_EQ(ben_reacts(mine["id"])["notify"], true);

  Reply paused = post_json(s.base() + kChat + "/preferences/pause", {{"minutes", 30}}, ana);
  ASSERT_EQ(paused.status, 200);
  EXPECT_FALSE(paused.data()["pausedUntil"].is_null());
  EXPECT_EQ(ben_posts("d-ana-ben", "Lunch?")["notify"], false);
  EXPECT_EQ(ben_posts("c-general", "<@u-ana> look")["notify"], false);
  // Ben takes his reaction back, then gives it again.
  post_json(s.base() + "/_control/as/u-ben/react", {{"messageId", mine["id"]}, {"emoji", "\U0001F44B"}});
  a.next("chat.reaction");
  EXPECT_EQ(ben_reacts(mine["id"])["notify"], false);
  // A pause only quiets the notifications: the status still says "dnd".
  EXPECT_EQ(get(s.base() + kChat + "/people?ids=u-ana", ana).data()["items"][0]["status"], "dnd");

  // A pause that has ended (set to a time past) no longer counts.
  post_json(s.base() + kChat + "/preferences/pause", {{"until", "2020-01-01T00:00:00.000Z"}}, ana);
  EXPECT_EQ(ben_posts("d-ana-ben", "Back?")["notify"], true);
  post_json(s.base() + kChat + "/preferences/pause", json::object(), ana);
  EXPECT_EQ(ben_posts("d-ana-ben", "Back?")["notify"], true);

  // Muted: no notification even for a mention; the others in the channel still get theirs.
  ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/channels/c-design/notifications",
                      {{"muted", true}}, ana)
                .status,
            200);
  EXPECT_EQ(ben_posts("c-design", "<@u-ana> muted?")["notify"], false);
  EXPECT_EQ(ben_posts("d-ana-ben", "Still here")["notify"], true);
}

}  // namespace
}  // namespace devserver::test
