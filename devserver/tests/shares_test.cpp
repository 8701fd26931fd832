// Acting as others with files and votes, canned link previews, and who may close a poll.
#include <gtest/gtest.h>

#include "test_client.hpp"

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

TEST(Shares, AFileSentAsAnotherUserKeepsTheTypeItWasGiven) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  // "<svg onload=1>" in base64, stored as given whatever its name says.
  Reply sent = post_json(s.base() + "/_control/as/u-ben/file", {{"channelId", "c-general"},
                                                                {"name", "chart.png"},
                                                                {"bytes", "PHN2ZyBvbmxvYWQ9MT4="},
                                                                {"contentType", "image/svg+xml"},
                                                                {"body", "the chart"}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  json m = sent.data();
  EXPECT_EQ(m["senderId"], "u-ben");
  EXPECT_EQ(m["body"], "the chart");
  EXPECT_EQ(m["file"]["name"], "chart.png");
  EXPECT_EQ(m["file"]["size"], 14);
  Reply file = get(s.base() + m["file"]["url"].get<std::string>(), token);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "<svg onload=1>");
  EXPECT_EQ(file.headers["content-type"], "image/svg+xml");

  Reply reply = post_json(s.base() + "/_control/as/u-chloe/file", {{"channelId", "c-general"},
                                                                   {"threadId", "m-thread"},
                                                                   {"name", "a.txt"},
                                                                   {"bytes", "aGk="},
                                                                   {"contentType", "text/plain"}});
  EXPECT_EQ(reply.data()["threadId"], "m-thread");
  EXPECT_EQ(post_json(s.base() + "/_control/as/u-ben/file",
                      {{"channelId", "c-general"}, {"name", "x.txt"}, {"bytes", "***"}})
                .status,
            400);
}

TEST(Shares, LinkPreviewsAreCannedPerUrl) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  auto preview = [&](const std::string& url) {
    return get(s.base() + kChat + "/link-preview?url=" + url, token).data();
  };
  EXPECT_EQ(preview("https%3A%2F%2Fdocs.velmo.test%2Freleases%2F0.5")["title"],
            "Release notes 0.5");
  EXPECT_TRUE(preview("https%3A%2F%2Fexample.com%2F").is_null());
  EXPECT_EQ(post_json(s.base() + "/_control/link-previews",
                      {{"url", "https://example.com/"}, {"preview", {{"title", "Example"}}}})
                .status,
            200);
  EXPECT_EQ(preview("https%3A%2F%2Fexample.com%2F")["title"], "Example");
  post_json(s.base() + "/_control/link-previews",
            {{"url", "https://example.com/"}, {"preview", nullptr}});
  EXPECT_TRUE(preview("https%3A%2F%2Fexample.com%2F").is_null());
  EXPECT_EQ(post_json(s.base() + "/_control/link-previews", {{"url", "x"}, {"preview", 3}}).status,
            400);
}

TEST(Shares, VotesAsOthersAndPollsClosedByTheAuthorOrAConversationAdmin) {
  TestServer s;
  Reply voted = post_json(s.base() + "/_control/as/u-chloe/vote",
                          {{"messageId", "m-poll"}, {"optionIds", {"o2"}}});
  ASSERT_EQ(voted.status, 200) << voted.body;
  EXPECT_EQ(voted.data()["payload"]["counts"]["o2"], 2);

  // Dev is a member of #general but neither its admin nor the poll's author.
  std::string dev = s.token_for("dev@velmo.test");
  Reply refused = post_json(s.base() + kChat + "/messages/m-poll/poll/close", json::object(), dev);
  EXPECT_EQ(refused.status, 403);
  // Ana made #general, so she is its admin, though Ben sent the poll.
  std::string ana = s.token_for("ana@velmo.test");
  Reply closed = post_json(s.base() + kChat + "/messages/m-poll/poll/close", json::object(), ana);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(closed.data()["payload"]["closed"], true);
  EXPECT_EQ(post_json(s.base() + "/_control/as/u-dev/vote",
                      {{"messageId", "m-poll"}, {"optionIds", {"o1"}}})
                .status,
            409);
}

}  // namespace
}  // namespace devserver::test
