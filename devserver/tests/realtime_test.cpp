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

TEST(Realtime, FramesSentBeforeACloseAllGoOutFirst) {
  TestServer s;
  WsClient ana(s.port, ticket(s, s.token_for("ana@velmo.test")));
  ana.next("ready");
  // Queued at once, the close behind them: a write is still on its way when it comes.
  for (int n = 0; n < 50; ++n)
    s.app->hub.send_to_user("ws-harbour", "u-ana", {{"type", "chat.note"}, {"n", n}});
  s.app->hub.send_to_user("ws-harbour", "u-ana", {{"type", "access"}, {"reason", "removed"}});
  s.app->hub.close_user("ws-harbour", "u-ana");
  auto heard = ana.listen(15000);
  EXPECT_TRUE(heard.closed);
  int notes = 0;
  for (auto& text : heard.texts) notes += json::parse(text).value("type", "") == "chat.note";
  EXPECT_EQ(notes, 50);
  ASSERT_FALSE(heard.texts.empty());
  EXPECT_EQ(json::parse(heard.texts.back())["type"], "access");
}

bool any_of_type(const std::vector<std::string>& texts, const std::string& type) {
  for (const auto& t : texts)
    if (json::parse(t, nullptr, false).value("type", "") == type) return true;
  return false;
}

json sockets_of(TestServer& s, const std::string& user) {
  return get(s.base() + "/_control/sockets?userId=" + user).data();
}

TEST(RealtimeControl, ListsOpenSocketsWithThePongsTheySent) {
  TestServer s(true, "", 50);
  WsClient ana(s.port, ticket(s, s.token_for("ana@velmo.test")));
  WsClient ben(s.port, ticket(s, s.token_for("ben@velmo.test")));
  ana.next("ready");
  ben.next("ready");
  for (int i = 0; i < 2; ++i) {
    ana.next("ping");
    ana.send({{"type", "pong"}});
  }
  json listed;
  for (int i = 0; i < 50; ++i) {  // the pongs are counted as they are read
    listed = sockets_of(s, "u-ana");
    if (listed.size() == 1 && listed[0]["pongs"] == 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["userId"], "u-ana");
  EXPECT_EQ(listed[0]["workspaceId"], "ws-harbour");
  EXPECT_EQ(listed[0]["pongs"], 2);
  EXPECT_EQ(listed[0]["silenced"], false);
  EXPECT_EQ(get(s.base() + "/_control/sockets").data().size(), 2u);
}

TEST(RealtimeControl, DropClosesAUsersSocketsWithoutAccess) {
  TestServer s;
  WsClient ana(s.port, ticket(s, s.token_for("ana@velmo.test")));
  ana.next("ready");
  Reply r = post_json(s.base() + "/_control/sockets/drop", {{"userId", "u-ana"}});
  EXPECT_EQ(r.data()["sockets"], 1);
  auto heard = ana.listen(3000);
  EXPECT_TRUE(heard.closed);
  EXPECT_FALSE(any_of_type(heard.texts, "access"));
  // The client may hear the close before the server has let the socket go.
  for (int i = 0; i < 100 && !sockets_of(s, "u-ana").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sockets_of(s, "u-ana").size(), 0u);
  // The user may connect again at once.
  WsClient again(s.port, ticket(s, s.token_for("ana@velmo.test")));
  again.next("ready");
}

TEST(RealtimeControl, SilenceKeepsTheSocketOpenWithoutFramesOrPingsUntilResumed) {
  TestServer s(true, "", 200);
  std::string token = s.token_for("ana@velmo.test");
  WsClient resumed(s.port, ticket(s, token));
  // Silenced at once, before its first ping (which would still arrive).
  WsClient watched(s.port, ticket(s, token));
  Reply r = post_json(s.base() + "/_control/sockets/silence", {{"userId", "u-ana"}});
  EXPECT_EQ(r.data()["sockets"], 2);
  EXPECT_EQ(sockets_of(s, "u-ana")[0]["silenced"], true);
  watched.next("ready");
  resumed.next("ready");
  post_json(s.base() + "/_control/as/u-ben/post", {{"channelId", "c-general"}, {"body", "Lost"}});
  auto heard = watched.listen(500);  // the last read of this client
  EXPECT_FALSE(heard.closed);
  EXPECT_TRUE(heard.texts.empty());
  // A socket opened now is not silenced.
  WsClient fresh(s.port, ticket(s, token));
  fresh.next("ready");
  fresh.next("ping");
  post_json(s.base() + "/_control/sockets/silence", {{"userId", "u-ana"}, {"on", false}});
  resumed.next("ping");
  post_json(s.base() + "/_control/as/u-ben/post", {{"channelId", "c-general"}, {"body", "Heard"}});
  EXPECT_EQ(resumed.next("chat.message")["message"]["body"], "Heard");
}

TEST(RealtimeControl, PushSendsARawTextFrame) {
  TestServer s;
  WsClient ana(s.port, ticket(s, s.token_for("ana@velmo.test")));
  ana.next("ready");
  Reply r =
      post_json(s.base() + "/_control/sockets/push", {{"userId", "u-ana"}, {"text", "not json {"}});
  EXPECT_EQ(r.data()["sockets"], 1);
  auto heard = ana.listen(500);
  ASSERT_EQ(heard.texts.size(), 1u);
  EXPECT_EQ(heard.texts[0], "not json {");
  EXPECT_EQ(post_json(s.base() + "/_control/sockets/wave", {{"userId", "u-ana"}}).status, 404);
}

TEST(RealtimeControl, AFrameWithAnOddTypeIsIgnored) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  WsClient a(s.port, ticket(s, ana));
  a.next("ready");
  WsClient b(s.port, ticket(s, s.token_for("ben@velmo.test")));
  b.next("ready");
  b.send({{"type", 5}, {"channelId", "c-general"}});
  b.send({{"type", "typing"}, {"channelId", "c-general"}, {"threadId", nullptr}});
  EXPECT_EQ(a.next("chat.typing")["userId"], "u-ben");
}

TEST(RealtimeControl, TicketAndUpgradeFaultsRefuseTheStream) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  post_json(s.base() + "/_control/faults",
            {{"path", "/api/chat/ws"}, {"times", 1}, {"status", 503}});
  EXPECT_THROW(WsClient(s.port, ticket(s, ana)), std::exception);
  WsClient after(s.port, ticket(s, ana));
  after.next("ready");
  post_json(s.base() + "/_control/faults",
            {{"path", kChat + "/ws-ticket"},
             {"status", 403},
             {"body", {{"message", "No chat for you."}, {"error", "NO_CHAT"}}}});
  Reply refused = post_json(s.base() + kChat + "/ws-ticket", json::object(), ana);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json_body()["error"], "NO_CHAT");
}

TEST(ControlWorkspaces, GiveAUserASecondWorkspace) {
  TestServer s;
  Reply r = post_json(s.base() + "/_control/workspaces",
                      {{"name", "Dry Dock"}, {"members", {"u-ana", "u-ben"}}});
  ASSERT_EQ(r.status, 200);
  std::string id = r.data()["id"];
  EXPECT_EQ(r.data()["name"], "Dry Dock");
  std::string ana = s.token_for("ana@velmo.test");
  json mine = get(s.base() + "/api/workspaces", ana).data();
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[1]["id"], id);
  json channels = get(s.base() + "/api/workspaces/" + id + "/chat/channels?kind=channel",
                      s.token_for("ben@velmo.test"))
                      .data()["items"];
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0]["name"], "general");
  EXPECT_EQ(channels[0]["isDefault"], true);
  WsClient ws(s.port, ticket(s, ana, id));
  EXPECT_EQ(ws.next("ready")["online"], json::array({"u-ana"}));
  EXPECT_EQ(post_json(s.base() + "/_control/workspaces", {{"name", "Empty"}}).status, 400);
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
  post_json(s.base() + "/_control/as/u-ben/react",
            {{"messageId", mine["id"]}, {"emoji", "\U0001F44B"}});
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

TEST(Realtime, AKeywordNotifiesLikeAMentionAsAWholeWordInAnyCase) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/preferences",
                      {{"notifications", {{"keywords", {"deadline", "on-call"}}}}}, ana)
                .status,
            200);
  ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/channels/c-general/notifications",
                      {{"notify", "nothing"}}, ana)
                .status,
            200);
  WsClient a(s.port, ticket(s, ana));
  a.next("ready");
  auto ben_posts = [&](const std::string& channel, const std::string& body) {
    post_json(s.base() + "/_control/as/u-ben/post", {{"channelId", channel}, {"body", body}});
    return a.next("chat.message")["notify"];
  };
  struct Case {
    const char* body;
    bool notify;
  };
  for (const Case& c : {Case{"The Deadline moved", true}, Case{"who is on-call tonight?", true},
                        Case{"deadlines are fine", false}, Case{"no news", false}})
    EXPECT_EQ(ben_posts("c-general", c.body), c.notify) << c.body;
  ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/channels/c-general/notifications",
                      {{"muted", true}}, ana)
                .status,
            200);
  EXPECT_EQ(ben_posts("c-general", "deadline!"), false);
}

// A conversation left at "default" follows the recipient's notifications.level;
// its own setting beats the level, and being named still notifies under "nothing".
TEST(Realtime, TheDefaultSettingFollowsTheNotificationLevel) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  WsClient a(s.port, ticket(s, ana));
  a.next("ready");
  auto level = [&](const char* value) {
    ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/preferences",
                        {{"notifications", {{"level", value}}}}, ana)
                  .status,
              200);
  };
  auto ben_posts = [&](const std::string& channel, const std::string& body) {
    post_json(s.base() + "/_control/as/u-ben/post", {{"channelId", channel}, {"body", body}});
    return a.next("chat.message")["notify"];
  };
  struct Case {
    const char* level;
    const char* channel;
    const char* body;
    bool notify;
  };
  for (const Case& c :
       {Case{"mentions", "c-general", "plain", false},
        Case{"mentions", "c-general", "<@u-ana> named", true},
        Case{"all", "c-general", "plain", true}, Case{"nothing", "c-general", "plain", false},
        Case{"nothing", "c-general", "<@u-ana> named", true},
        Case{"nothing", "d-ana-ben", "a direct message", false},
        Case{"bogus", "c-general", "plain", false}}) {
    level(c.level);
    EXPECT_EQ(ben_posts(c.channel, c.body), c.notify) << c.level << " " << c.body;
  }
  ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/channels/c-general/notifications",
                      {{"notify", "all"}}, ana)
                .status,
            200);
  EXPECT_EQ(ben_posts("c-general", "its own setting wins"), true);
}

}  // namespace
}  // namespace devserver::test
