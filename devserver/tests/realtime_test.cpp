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

}  // namespace
}  // namespace devserver::test
