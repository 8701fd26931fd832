// The stand-in's clock on demand, the velmo route's checks, and booking as
// another user.
#include "../src/util.hpp"
#include "test_client.hpp"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

std::string in_minutes(int minutes) {
  return iso_time(Clock::now() + std::chrono::minutes(minutes));
}

Reply del(const std::string& url, const std::string& token) {
  Call call;
  call.method = "DELETE";
  call.url = url;
  call.token = token;
  return send(call);
}

TEST(Clock, TickSendsWhatIsDueByThenAndFiresReminders) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  Reply soon = post_json(s.base() + kChat + "/channels/c-general/scheduled",
                         {{"body", "due soon"}, {"sendAt", in_minutes(10)}}, ana);
  ASSERT_EQ(soon.status, 200);
  Reply later = post_json(s.base() + kChat + "/channels/c-general/scheduled",
                          {{"body", "due later"}, {"sendAt", in_minutes(120)}}, ana);
  ASSERT_EQ(later.status, 200);
  ASSERT_EQ(
      post_json(s.base() + kChat + "/messages/m-thread/reminder", {{"at", in_minutes(20)}}, ana)
          .status,
      200);

  // Nothing is due now.
  Reply idle = post_json(s.base() + "/_control/tick", json::object());
  ASSERT_EQ(idle.status, 200);
  EXPECT_TRUE(idle.data()["sent"].empty());

  Reply tick = post_json(s.base() + "/_control/tick", {{"at", in_minutes(30)}});
  ASSERT_EQ(tick.status, 200);
  ASSERT_EQ(tick.data()["sent"].size(), 1u);
  EXPECT_EQ(tick.data()["reminded"].size(), 1u);
  EXPECT_TRUE(tick.data()["failed"].empty());

  json left = get(s.base() + kChat + "/scheduled", ana).data();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["body"], "due later");
  EXPECT_TRUE(get(s.base() + kChat + "/reminders", ana).data().empty());
  // The message carries its real creation time, not the tick's.
  json page = get(s.base() + kChat + "/channels/c-general/messages?limit=1", ana).data();
  json newest = page["messages"].back();
  EXPECT_EQ(newest["body"], "due soon");
  EXPECT_LT(newest["createdAt"].get<std::string>(), in_minutes(1));
  // A delete after the clock sent it finds nothing.
  EXPECT_EQ(
      del(s.base() + kChat + "/scheduled/" + soon.data()["id"].get<std::string>(), ana).status,
      404);
}

TEST(Clock, TickRecordsAConversationThatClosedAsAFailure) {
  TestServer s;
  std::string eli = s.token_for("eli@velmo.test");
  Reply entry = post_json(s.base() + kChat + "/channels/c-random/scheduled",
                          {{"body", "hello"}, {"sendAt", in_minutes(5)}}, eli);
  ASSERT_EQ(entry.status, 200);
  ASSERT_EQ(post_json(s.base() + kChat + "/channels/c-random/leave", json::object(), eli).status,
            200);
  Reply tick = post_json(s.base() + "/_control/tick", {{"at", in_minutes(6)}});
  EXPECT_EQ(tick.data()["failed"], json::array({entry.data()["id"]}));
  json left = get(s.base() + kChat + "/scheduled", eli).data();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0]["failedAt"].is_null());
  EXPECT_EQ(post_json(s.base() + "/_control/tick", {{"at", "not a time"}}).status, 400);
}

TEST(Velmo, RouteChecksItsRequestAsTheServiceDoes) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  std::string url = s.base() + kChat + "/channels/c-general/velmo";
  json ok{
      {"userIds", {"u-ben"}}, {"emails", json::array()}, {"minutes", 30}, {"startsAt", nullptr}};
  json many = json::array();
  for (int i = 0; i < 21; ++i) many.push_back("p" + std::to_string(i) + "@example.com");
  struct Case {
    const char* name;
    json change;
    const char* message;
  } cases[] = {
      {"one wrong address", {{"emails", {"bad@x"}}}, "\"bad@x\" is not an email address."},
      {"a one-letter ending",
       {{"emails", {"ok@example.com", "a@b.c.d", "nope"}}},
       "\"a@b.c.d\", \"nope\" are not email addresses."},
      {"21 addresses", {{"emails", many}}, "Invite at most 20 email addresses."},
      {"nobody", {{"userIds", json::array()}}, "Invite somebody."},
      {"a stranger", {{"userIds", {"u-nobody"}}}, "Everyone invited must be in the workspace."},
      {"a long title", {{"title", std::string(121, 'x')}}, "A title is at most 120 characters."},
      {"an odd length", {{"minutes", 25}}, "A call lasts 15, 30, 45, 60 or 90 minutes."},
      {"a start long past",
       {{"startsAt", iso_time(Clock::now() - std::chrono::seconds(120))}},
       "That time has already passed."},
  };
  for (const auto& c : cases) {
    json body = ok;
    body.update(c.change);
    Reply r = post_json(url, body, ana);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.json_body()["message"], c.message) << c.name;
  }
  json recent = ok;
  recent["startsAt"] = iso_time(Clock::now() - std::chrono::seconds(30));
  recent["title"] = std::string(120, 'x');
  EXPECT_EQ(post_json(url, recent, ana).status, 200);
  Reply now = post_json(url, ok, ana);
  ASSERT_EQ(now.status, 200);
  EXPECT_EQ(now.data()["meetLink"].get<std::string>().rfind("https://", 0), 0u);
}

TEST(Velmo, AnotherUserBooksACallThroughControl) {
  TestServer s;
  std::string ana = s.token_for("ana@velmo.test");
  Reply r = post_json(s.base() + "/_control/as/u-ben/velmo", {{"channelId", "c-general"},
                                                              {"userIds", {"u-ana"}},
                                                              {"title", "Release sync"},
                                                              {"startsAt", in_minutes(60)}});
  ASSERT_EQ(r.status, 200) << r.body;
  json page = get(s.base() + kChat + "/channels/c-general/messages?limit=1", ana).data();
  json newest = page["messages"].back();
  EXPECT_EQ(newest["kind"], "call");
  EXPECT_EQ(newest["senderId"], "u-ben");
  EXPECT_EQ(newest["payload"]["title"], "Release sync");
  EXPECT_EQ(newest["payload"]["scheduled"], true);
  EXPECT_EQ(newest["payload"]["invitedUserIds"], json::array({"u-ana"}));
  EXPECT_EQ(post_json(s.base() + "/_control/as/u-ben/velmo",
                      {{"channelId", "c-general"}, {"emails", {"x@y"}}})
                .status,
            400);
}

}  // namespace
}  // namespace devserver::test
