// The chat REST surface: the envelope, messages, threads, conversations, people, preferences.
#include "test_client.hpp"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

TEST(Chat, EnvelopeOnSuccessAndFailure) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  Reply ok = get(s.base() + "/api/workspaces", token);
  EXPECT_TRUE(ok.json_body().contains("data"));
  const struct {
    std::string path;
    std::string token;
    long status;
  } failures[] = {{kChat + "/channels", "", 401},
                  {kChat + "/channels/c-nope/messages", token, 404},
                  {kChat + "/channels/c-random/messages", s.token_for("eli@velmo.test"), 200},
                  {kChat + "/channels/c-launch/messages", s.token_for("chloe@velmo.test"), 403},
                  {"/api/workspaces/ws-other/chat/channels", token, 404},
                  {"/api/no-such-route", token, 404}};
  for (const auto& f : failures) {
    Reply r = get(s.base() + f.path, f.token);
    EXPECT_EQ(r.status, f.status) << f.path;
    if (f.status >= 400) {
      EXPECT_TRUE(r.json_body()["message"].is_string()) << f.path;
      EXPECT_TRUE(r.json_body()["error"].is_string()) << f.path;
    }
  }
  Reply bad = send(
      {"POST", s.base() + kChat + "/channels/c-general/messages", "{not json", {}, token, true});
  EXPECT_EQ(bad.status, 400);
}

TEST(Chat, WorkspacesNameTheirDefaultChannel) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  ASSERT_EQ(
      post_json(s.base() + "/_control/generate", {{"conversations", 80}, {"people", 0}}).status,
      200);
  Reply made = post_json(s.base() + "/_control/workspaces",
                         {{"name", "Dry Dock"}, {"members", {"u-ben", "u-ana"}}});
  ASSERT_EQ(made.status, 200);
  std::string dock_general = made.data()["defaultChannelId"];
  json listed = get(s.base() + "/api/workspaces", token).data();
  std::map<std::string, std::string> defaults;
  for (const auto& w : listed) defaults[w["id"]] = w["defaultChannelId"];
  EXPECT_EQ(defaults["ws-harbour"], "c-general");
  EXPECT_EQ(defaults[made.data()["id"].get<std::string>()], dock_general);
  // The newest generated channels fill the first page; the default one comes by id.
  json first = get(s.base() + kChat + "/channels?kind=channel&limit=50", token).data();
  for (const auto& c : first["items"]) EXPECT_NE(c["id"], "c-general");
  json found = get(s.base() + kChat + "/channels?ids=c-general", token).data();
  ASSERT_EQ(found["items"].size(), 1u);
  EXPECT_EQ(found["items"][0]["isDefault"], true);
}

TEST(Chat, RepeatedClientIdIsTheSameMessage) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  json body{{"body", "Hello harbour"}, {"threadId", nullptr}, {"clientId", "c0ffee-1"}};
  Reply first = post_json(s.base() + kChat + "/channels/c-general/messages", body, token);
  Reply second = post_json(s.base() + kChat + "/channels/c-general/messages", body, token);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.data()["clientId"], "c0ffee-1");
  EXPECT_EQ(first.data()["id"], second.data()["id"]);
  json page = get(s.base() + kChat + "/channels/c-general/messages", token).data();
  int copies = 0;
  for (const auto& m : page["messages"]) copies += m.value("clientId", "") == "c0ffee-1";
  EXPECT_EQ(copies, 1);
  // Times have one fixed width.
  EXPECT_EQ(first.data()["createdAt"].get<std::string>().size(), 24u);
  EXPECT_EQ(first.data()["createdAt"].get<std::string>().back(), 'Z');
}

TEST(Chat, PagesBeforeAfterAndAround) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::vector<std::string> ids;
  for (int i = 0; i < 7; ++i)
    ids.push_back(post_json(s.base() + kChat + "/channels/c-random/messages",
                            {{"body", "n" + std::to_string(i)}}, s.token_for("eli@velmo.test"))
                      .data()["id"]);
  json latest = get(s.base() + kChat + "/channels/c-random/messages?limit=3", token).data();
  ASSERT_EQ(latest["messages"].size(), 3u);
  EXPECT_EQ(latest["messages"][2]["id"], ids[6]);
  EXPECT_TRUE(latest["hasMore"]);
  json older =
      get(s.base() + kChat + "/channels/c-random/messages?before=" + ids[4] + "&limit=3", token)
          .data();
  EXPECT_EQ(older["messages"][0]["id"], ids[1]);
  EXPECT_EQ(older["messages"][2]["id"], ids[3]);
  json newer =
      get(s.base() + kChat + "/channels/c-random/messages?after=" + ids[2] + "&limit=2", token)
          .data();
  EXPECT_EQ(newer["messages"][0]["id"], ids[3]);
  EXPECT_TRUE(newer["hasNewer"]);
  json around = get(s.base() + kChat + "/messages/m-reply1/around", token).data();
  EXPECT_EQ(around["messageId"], "m-thread");
  EXPECT_EQ(around["replyId"], "m-reply1");
  EXPECT_EQ(around["channelId"], "c-general");
}

TEST(Chat, ThreadsReactionsPinsSavesEditsAndDeletion) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  std::string ben = s.token_for("ben@velmo.test");
  Reply reply = post_json(s.base() + kChat + "/channels/c-general/messages",
                          {{"body", "Yellow it is"}, {"threadId", "m-thread"}}, ben);
  json thread = get(s.base() + kChat + "/messages/m-thread/thread", ana).data();
  EXPECT_EQ(thread["parent"]["replyCount"], 3);
  EXPECT_EQ(thread["replies"].back()["id"], reply.data()["id"]);
  EXPECT_FALSE(thread["hasMore"]);

  post_json(s.base() + kChat + "/messages/m-welcome/reactions", {{"emoji", "🎉"}}, ben);
  post_json(s.base() + kChat + "/messages/m-welcome/reactions", {{"emoji", "🎉"}}, ana);
  post_json(s.base() + kChat + "/messages/m-welcome/reactions", {{"emoji", "🎉"}},
            ben);  // toggles off
  call_json("PUT", s.base() + kChat + "/messages/m-welcome/pin", json::object(), ana);
  call_json("PUT", s.base() + kChat + "/messages/m-welcome/save", json::object(), ben);
  json pins = get(s.base() + kChat + "/channels/c-general/pins", ben).data();
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0]["reactions"], json::parse(R"([{"emoji":"🎉","count":1,"users":["u-ana"]}])"));
  EXPECT_EQ(pins[0]["pinned"]["by"], "u-ana");
  EXPECT_EQ(get(s.base() + kChat + "/saved", ben).data()[0]["id"], "m-welcome");

  EXPECT_EQ(
      call_json("PATCH", s.base() + kChat + "/messages/m-welcome", {{"body", "x"}}, ben).status,
      403);
  EXPECT_EQ(
      call_json("PATCH", s.base() + kChat + "/messages/m-welcome", {{"body", "Welcome!"}}, ana)
          .status,
      200);
  json edits = get(s.base() + kChat + "/messages/m-welcome/edits", ana).data();
  EXPECT_EQ(edits["previous"][0]["body"], "Welcome to the Harbour Crew workspace, everyone!");

  Call del{"DELETE", s.base() + kChat + "/messages/m-thread", "",
           {},       s.token_for("dev@velmo.test"),           false};
  EXPECT_EQ(send(del).status, 403);  // neither author nor admin
  del.token = ana;                   // the owner may
  EXPECT_EQ(send(del).status, 200);
  del.url = s.base() + kChat + "/messages/m-standup";
  EXPECT_EQ(send(del).status, 200);
  json page = get(s.base() + kChat + "/channels/c-general/messages", ana).data();
  bool placeholder = false, gone = true;
  for (const auto& m : page["messages"]) {
    if (m["id"] == "m-thread") placeholder = m["deleted"] == true && m["body"].is_null();
    if (m["id"] == "m-standup") gone = false;
  }
  EXPECT_TRUE(placeholder);  // it has replies
  EXPECT_TRUE(gone);
}

TEST(Chat, ConversationListsAndPeoplePages) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  json dms = get(s.base() + kChat + "/channels?kind=dm&limit=2", ana).data();
  EXPECT_EQ(dms["items"].size(), 2u);
  EXPECT_TRUE(dms["nextCursor"].is_string());
  json rest = get(s.base() + kChat +
                      "/channels?kind=dm&limit=2&cursor=" + dms["nextCursor"].get<std::string>(),
                  ana)
                  .data();
  EXPECT_EQ(rest["items"].size(), 1u);
  EXPECT_TRUE(rest["nextCursor"].is_null());
  json by_id = get(s.base() + kChat + "/channels?ids=c-random%2Cc-launch", ana).data();
  EXPECT_EQ(by_id["items"].size(), 2u);
  json browse = get(s.base() + kChat + "/channels/browse?q=a", ana).data();
  std::vector<std::string> names;
  for (const auto& c : browse["items"]) names.push_back(c["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"general", "random"}));
  json archived = get(s.base() + kChat + "/channels?archived=1", ana).data();
  EXPECT_EQ(archived["items"][0]["id"], "c-old");

  json people = get(s.base() + kChat + "/people?limit=2", ana).data();
  EXPECT_EQ(people["total"], 5);
  EXPECT_EQ(people["items"].size(), 2u);
  json picked = get(s.base() + kChat + "/people?ids=u-ben,u-eli", ana).data();
  EXPECT_EQ(picked["total"], 2);
  json person = get(s.base() + kChat + "/people/u-ana", s.token_for("ben@velmo.test")).data();
  EXPECT_EQ(person["email"], "ana@velmo.test");
  EXPECT_EQ(person["location"], "Gothenburg, Sweden");

  json dm = post_json(s.base() + kChat + "/dms", {{"userIds", {"u-ben"}}}, ana).data();
  EXPECT_EQ(dm["id"], "d-ana-ben");
  EXPECT_EQ(post_json(s.base() + kChat + "/channels/c-general/leave", json::object(), ana).status,
            409);
}

// The last admin leaves only by naming a member who takes over; the refusal
// changes nothing, and somebody outside the channel cannot be named.
TEST(Chat, LastAdminHandsOverBeforeLeaving) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  const std::string launch = s.base() + kChat + "/channels/c-launch";
  Reply alone = post_json(launch + "/leave", json::object(), ana);
  EXPECT_EQ(alone.status, 409);
  EXPECT_EQ(alone.json_body()["error"], "LAST_ADMIN");
  EXPECT_EQ(post_json(launch + "/leave", {{"admin", "u-eli"}}, ana).status, 409);
  EXPECT_EQ(post_json(launch + "/leave", {{"admin", "u-ana"}}, ana).status, 409);
  ASSERT_EQ(post_json(launch + "/leave", {{"admin", "u-dev"}}, ana).status, 200);
  json members = get(launch + "/members", s.token_for("dev@velmo.test")).data();
  std::map<std::string, std::string> roles;
  for (const auto& m : members["items"]) roles[m["userId"]] = m["channelRole"];
  EXPECT_EQ(roles, (std::map<std::string, std::string>{{"u-ben", "member"}, {"u-dev", "admin"}}));

  // With another admin there, leaving needs nobody named.
  std::string ben = s.token_for("ben@velmo.test");
  ASSERT_EQ(call_json("PATCH", s.base() + kChat + "/channels/c-design/members/u-ana",
                      {{"role", "admin"}}, ben)
                .status,
            200);
  EXPECT_EQ(post_json(s.base() + kChat + "/channels/c-design/leave", json::object(), ana).status,
            200);
}

TEST(Chat, CountsFollowTheViewerAndPagesRunNewestFirst) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  auto as = [&](const char* user, const json& body) {
    return post_json(s.base() + "/_control/as/" + user + "/post", body);
  };
  auto counts = [&](const std::string& id) {
    json c = get(s.base() + kChat + "/channels?ids=" + id, ana).data()["items"][0];
    return std::vector<int>{c["unreadCount"], c["mentionCount"], c["threadUnreadCount"]};
  };
  EXPECT_EQ(counts("c-general"), (std::vector<int>{0, 0, 0}));
  as("u-ben", {{"channelId", "c-general"}, {"body", "plain"}});
  as("u-dev", {{"channelId", "d-crew3"}, {"body", "no mention, still one in a dm"}});
  EXPECT_EQ(counts("c-general"), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(counts("d-crew3"), (std::vector<int>{1, 1, 0}));
  // Ana replied on m-thread and wrote m-welcome; m-standup is Ben's.
  as("u-ben", {{"channelId", "c-general"}, {"threadId", "m-thread"}, {"body", "a"}});
  as("u-eli", {{"channelId", "c-general"}, {"threadId", "m-welcome"}, {"body", "b"}});
  as("u-eli", {{"channelId", "c-general"}, {"threadId", "m-standup"}, {"body", "not hers"}});
  EXPECT_EQ(counts("c-general")[2], 2);
  as("u-eli", {{"channelId", "c-general"}, {"threadId", "m-standup"}, {"body", "<@u-ana> look"}});
  EXPECT_EQ(counts("c-general")[2], 3);
  json welcome = get(s.base() + kChat + "/channels/c-general/messages", ana).data();
  for (const auto& m : welcome["messages"])
    if (m["id"] == "m-welcome") EXPECT_EQ(m["threadUnread"], 1);
  post_json(s.base() + kChat + "/messages/m-welcome/thread/read", json::object(), ana);
  EXPECT_EQ(counts("c-general")[2], 2);

  as("u-ben", {{"channelId", "c-design"}, {"body", "latest"}});
  json page = get(s.base() + kChat + "/channels?kind=channel&limit=2", ana).data();
  EXPECT_EQ(page["items"][0]["id"], "c-design");
  EXPECT_EQ(page["items"][1]["id"], "c-general");

  json people =
      get(s.base() + kChat + "/people?ids=u-ana,u-ben,u-chloe,u-dev,u-eli&limit=2", ana).data();
  EXPECT_EQ(people["items"].size(), 5u);
  EXPECT_TRUE(people["nextCursor"].is_null());
}

TEST(Chat, PreferencesMergeAndPause) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  json p = call_json("PATCH", s.base() + kChat + "/preferences",
                     {{"navigation", {{"sort", "alpha"}}}}, ana)
               .data();
  EXPECT_EQ(p["prefs"]["navigation"]["sort"], "alpha");
  EXPECT_EQ(p["prefs"]["navigation"]["dmCount"], 15);  // untouched fields stay
  json paused = post_json(s.base() + kChat + "/preferences/pause", {{"minutes", 30}}, ana).data();
  EXPECT_TRUE(paused["pausedUntil"].is_string());
  json person = get(s.base() + kChat + "/people/u-ana", ana).data();
  EXPECT_EQ(person["status"], "dnd");
  json resumed = post_json(s.base() + kChat + "/preferences/pause", json::object(), ana).data();
  EXPECT_TRUE(resumed["pausedUntil"].is_null());
}

}  // namespace
}  // namespace devserver::test
