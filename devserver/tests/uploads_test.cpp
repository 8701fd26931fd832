// Uploads as the queue meets them: a body read slowly, completes and deletes
// of pending uploads, and repeated client ids.
#include "test_client.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

struct Pending {
  TestServer& s;
  std::string token;
  std::string upload;  // the upload's token

  std::string path() const { return kChat + "/uploads/" + upload; }
  Reply put(const std::string& bytes) const {
    Call c;
    c.method = "PUT";
    c.url = s.base() + path();
    c.token = token;
    c.body = bytes;
    return send(c);
  }
  Reply remove() const {
    Call c;
    c.method = "DELETE";
    c.url = s.base() + path();
    c.token = token;
    return send(c);
  }
  Reply complete(const json& extra = json::object()) const {
    json body{{"token", upload}};
    body.update(extra);
    return post_json(s.base() + kChat + "/channels/c-general/uploads/complete", body, token);
  }
  // What the stand-in holds of it; null once it is gone.
  json held() const {
    for (const auto& u : get(s.base() + "/_control/uploads").data())
      if (u["token"] == upload) return u;
    return nullptr;
  }
};

Pending create(TestServer& s, std::size_t size, const std::string& name = "scan.pdf") {
  std::string token = s.token_for("ana@velmo.test");
  Reply r = post_json(s.base() + kChat + "/channels/c-general/uploads",
                      {{"name", name}, {"size", size}}, token);
  EXPECT_EQ(r.status, 200) << r.body;
  return {s, token, r.data().value("token", "")};
}

std::size_t messages_in_general(TestServer& s, const std::string& token) {
  return get(s.base() + kChat + "/channels/c-general/messages", token).data()["messages"].size();
}

TEST(Uploads, ASlowReadFaultPacesTheBodyAndTheUploadStillArrives) {
  TestServer s;
  Pending p = create(s, 400000);
  Reply f = post_json(s.base() + "/_control/faults",
                      {{"path", p.path()}, {"method", "PUT"}, {"readBytesPerSecond", 200000}});
  ASSERT_EQ(f.status, 200) << f.body;
  EXPECT_EQ(get(s.base() + "/_control/faults").data()[0]["readBytesPerSecond"], 200000);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.put(bytes_of(400000)).status, 200);
  // 400,000 bytes at 200,000 a second cannot be taken in under two seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(p.held()["received"], true);
  EXPECT_EQ(p.held()["bytesHeld"], 400000);
  json log = get(s.base() + "/_control/requests?prefix=" + p.path()).data();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["fault"], f.data()["id"]);

  EXPECT_EQ(
      post_json(s.base() + "/_control/faults", {{"path", "/x"}, {"readBytesPerSecond", 0}}).status,
      400);
}

TEST(Uploads, ASecondCompleteOfAFinishedTokenIs404AndCreatesNothing) {
  TestServer s;
  Pending p = create(s, 1000);
  std::size_t before = messages_in_general(s, p.token);
  ASSERT_EQ(p.put(bytes_of(1000)).status, 200);
  Reply first = p.complete({{"body", "Once"}});
  ASSERT_EQ(first.status, 200) << first.body;
  Reply again = p.complete({{"body", "Once"}});
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(again.json_body()["message"], "That upload does not exist. Start it again.");
  EXPECT_EQ(messages_in_general(s, p.token), before + 1);
  EXPECT_TRUE(p.held().is_null());
}

TEST(Uploads, ADeleteAfterAStoredPutDiscardsTheBytes) {
  TestServer s;
  Pending p = create(s, 1000);
  std::size_t before = messages_in_general(s, p.token);
  ASSERT_EQ(p.put(bytes_of(1000)).status, 200);
  EXPECT_EQ(p.held()["bytesHeld"], 1000);
  EXPECT_EQ(p.remove().status, 200);
  EXPECT_TRUE(p.held().is_null());
  EXPECT_EQ(p.complete().status, 404);
  EXPECT_EQ(p.put(bytes_of(1000)).status, 404);
  EXPECT_EQ(messages_in_general(s, p.token), before);
}

TEST(Uploads, ADeleteDiscardsStoredPartsToo) {
  TestServer s;
  post_json(s.base() + "/_control/uploads", {{"partSize", 600}, {"partThreshold", 500}});
  std::string token = s.token_for("ana@velmo.test");
  Reply r = post_json(s.base() + kChat + "/channels/c-general/uploads",
                      {{"name", "cut.mp4"}, {"size", 1000}}, token);
  ASSERT_EQ(r.status, 200) << r.body;
  Pending p{s, token, r.data()["token"]};
  Call part;
  part.method = "PUT";
  part.url = r.data()["parts"][0];
  part.body = bytes_of(600);
  ASSERT_EQ(send(part).status, 200);
  EXPECT_EQ(p.held()["partsStored"], 1);
  EXPECT_EQ(p.remove().status, 200);
  EXPECT_TRUE(p.held().is_null());
  EXPECT_EQ(send(part).status, 404);
}

TEST(Uploads, ARepeatedClientIdOnAShareIsTheSameMessage) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  auto share = [&](const std::string& client_id) {
    return post_json(s.base() + kChat + "/channels/c-general/messages/share",
                     {{"messageId", "m-photo"},
                      {"body", "Again"},
                      {"threadId", nullptr},
                      {"clientId", client_id}},
                     token);
  };
  Reply first = share("c-1");
  Reply second = share("c-1");
  Reply other = share("c-2");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.data()["id"], second.data()["id"]);
  EXPECT_NE(first.data()["id"], other.data()["id"]);
  // Another user's message with the same client id is not taken for this one.
  Reply bens = post_json(s.base() + kChat + "/channels/c-general/messages",
                         {{"body", "Mine"}, {"threadId", nullptr}, {"clientId", "c-3"}},
                         s.token_for("ben@velmo.test"));
  Reply anas = post_json(s.base() + kChat + "/channels/c-general/messages",
                         {{"body", "Mine"}, {"threadId", nullptr}, {"clientId", "c-3"}}, token);
  EXPECT_NE(bens.data()["id"], anas.data()["id"]);
}

}  // namespace
}  // namespace devserver::test
