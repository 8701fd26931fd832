// The control interface: scripted faults, the request log, acting as others, reset.
#include "test_client.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <thread>

namespace devserver::test {
namespace {

TEST(Control, ScriptedStatusAppliesTheGivenNumberOfTimes) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string path = "/api/workspaces";
  Reply f = post_json(s.base() + "/_control/faults",
                      {{"path", path},
                       {"status", 503},
                       {"times", 2},
                       {"body", {{"message", "Down for a bit"}, {"error", "DOWN"}}}});
  ASSERT_EQ(f.status, 200);
  for (int i = 0; i < 2; ++i) {
    Reply r = get(s.base() + path, token);
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.json_body()["message"], "Down for a bit");
  }
  EXPECT_EQ(get(s.base() + path, token).status, 200);
  EXPECT_TRUE(get(s.base() + "/_control/faults").data().empty());
}

TEST(Control, PrefixMethodAndRemoval) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  Reply f = post_json(
      s.base() + "/_control/faults",
      {{"path", "/api/workspaces/ws-harbour/chat/*"}, {"method", "GET"}, {"status", 500}});
  int id = f.data()["id"];
  EXPECT_EQ(get(s.base() + "/api/workspaces/ws-harbour/chat/people", token).status, 500);
  EXPECT_EQ(get(s.base() + "/api/workspaces", token).status, 200);
  EXPECT_EQ(post_json(s.base() + "/api/workspaces/ws-harbour/chat/ws-ticket", json::object(), token)
                .status,
            200);
  Call del;
  del.method = "DELETE";
  del.url = s.base() + "/_control/faults/" + std::to_string(id);
  EXPECT_EQ(send(del).status, 200);
  EXPECT_EQ(get(s.base() + "/api/workspaces/ws-harbour/chat/people", token).status, 200);
}

TEST(Control, BrokenBodyAndMissingLengthReachTheClient) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string path = "/api/workspaces/ws-harbour/chat/messages/m-photo/file";
  Reply whole = get(s.base() + path, token);
  ASSERT_EQ(whole.status, 200);

  post_json(s.base() + "/_control/faults", {{"path", path}, {"breakAfter", 100}, {"times", 1}});
  Reply broken = get(s.base() + path, token);
  EXPECT_EQ(broken.curl_code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(broken.body, whole.body.substr(0, 100));
  EXPECT_EQ(broken.headers["content-length"], std::to_string(whole.body.size()));

  post_json(s.base() + "/_control/faults",
            {{"path", path}, {"noContentLength", true}, {"times", 1}});
  Reply unsized = get(s.base() + path, token);
  EXPECT_EQ(unsized.curl_code, CURLE_OK);
  EXPECT_EQ(unsized.headers.count("content-length"), 0u);
  EXPECT_EQ(unsized.body, whole.body);
}

// An endless body: the answer's bytes again and again, chunked, as long as
// the client reads; the next request is answered as usual.
TEST(Control, AnEndlessBodyRepeatsUntilTheClientGoes) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string path = "/api/workspaces/ws-harbour/chat/messages/m-photo/file";
  Reply whole = get(s.base() + path, token);
  ASSERT_EQ(whole.status, 200);

  post_json(s.base() + "/_control/faults",
            {{"path", path}, {"endless", true}, {"bytesPerSecond", 200000}, {"times", 1}});
  Call endless;
  endless.url = s.base() + path;
  endless.token = token;
  endless.timeout_ms = 1500;
  Reply cut = send(endless);
  EXPECT_EQ(cut.curl_code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.headers["transfer-encoding"], "chunked");
  EXPECT_EQ(cut.headers.count("content-length"), 0u);
  ASSERT_GT(cut.body.size(), whole.body.size());
  for (std::size_t at = 0; at < cut.body.size(); at += whole.body.size())
    ASSERT_EQ(cut.body.substr(at, whole.body.size()),
              whole.body.substr(0, std::min(whole.body.size(), cut.body.size() - at)))
        << "at " << at;

  Reply after = get(s.base() + path, token);
  EXPECT_EQ(after.curl_code, CURLE_OK);
  EXPECT_EQ(after.body, whole.body);
}

TEST(Control, AnOverrunFollowsTheBodyOnAConnectionThatStaysOpen) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string path = "/api/workspaces/ws-harbour/chat/messages/m-photo/file";
  Reply whole = get(s.base() + path, token);
  ASSERT_EQ(whole.status, 200);
  const std::string extra = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nLATE";
  post_json(s.base() + "/_control/faults", {{"path", path}, {"overrun", extra}, {"times", 1}});
  Call clear;
  clear.method = "DELETE";
  clear.url = s.base() + "/_control/requests";
  send(clear);

  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket(ioc);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), s.port});
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
  boost::asio::write(socket, boost::asio::buffer(request));
  // The head, the body to its length, then the extra bytes.
  std::string got;
  const std::string head_end = "\r\n\r\n";
  char piece[65536];
  while (got.find(head_end) == std::string::npos ||
         got.size() < got.find(head_end) + head_end.size() + whole.body.size() + extra.size())
    got.append(piece, socket.read_some(boost::asio::buffer(piece)));
  const std::size_t body_at = got.find(head_end) + head_end.size();
  EXPECT_NE(got.find("Content-Length: " + std::to_string(whole.body.size())), std::string::npos);
  EXPECT_EQ(got.substr(body_at, whole.body.size()), whole.body);
  EXPECT_EQ(got.substr(body_at + whole.body.size()), extra);
  // The entry is written once the extra bytes are out, which may be a moment
  // after they reached us.
  json entries;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    if (!(entries = get(s.base() + "/_control/requests").data()).empty()) break;
  EXPECT_EQ(entries.size(), 1u);

  // The connection answers the next request as ever.
  boost::asio::write(socket, boost::asio::buffer(request));
  got.clear();
  while (got.find(head_end) == std::string::npos ||
         got.size() < got.find(head_end) + head_end.size() + whole.body.size())
    got.append(piece, socket.read_some(boost::asio::buffer(piece)));
  EXPECT_EQ(got.rfind("HTTP/1.1 200 OK", 0), 0u);
  EXPECT_EQ(got.substr(got.find(head_end) + head_end.size()), whole.body);
}

TEST(Control, StallAfterHoldsTheRestAndResetAfterResetsTheConnection) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string path = "/api/workspaces/ws-harbour/chat/messages/m-photo/file";
  Reply whole = get(s.base() + path, token);
  ASSERT_EQ(whole.status, 200);

  // Stalled: the head and 100 bytes, then silence with the connection open.
  post_json(s.base() + "/_control/faults", {{"path", path}, {"stallAfter", 100}, {"times", 1}});
  Call stalled;
  stalled.url = s.base() + path;
  stalled.token = token;
  stalled.timeout_ms = 1500;
  Reply cut = send(stalled);
  EXPECT_EQ(cut.curl_code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.body, whole.body.substr(0, 100));

  // Reset: even a body without a length ends in an error, not a short success.
  post_json(s.base() + "/_control/faults",
            {{"path", path}, {"resetAfter", 100}, {"noContentLength", true}, {"times", 1}});
  Reply reset = get(s.base() + path, token);
  EXPECT_EQ(reset.curl_code, CURLE_RECV_ERROR);
  EXPECT_EQ(reset.body, whole.body.substr(0, 100));

  Reply after = get(s.base() + path, token);
  EXPECT_EQ(after.curl_code, CURLE_OK);
  EXPECT_EQ(after.body, whole.body);
}

TEST(Control, NoAnswerLeavesTheClientWaitingAndDelayStillAnswers) {
  TestServer s;
  post_json(s.base() + "/_control/faults",
            {{"path", "/releases/velmo/dev/latest.json"}, {"noAnswer", true}, {"times", 1}});
  Call c;
  c.url = s.base() + "/releases/velmo/dev/latest.json";
  c.timeout_ms = 300;
  Reply r = send(c);
  EXPECT_EQ(r.curl_code, CURLE_OPERATION_TIMEDOUT);
  post_json(s.base() + "/_control/faults", {{"path", "/releases/velmo/dev/latest.json"},
                                            {"delayMs", 50},
                                            {"status", 418},
                                            {"times", 1}});
  EXPECT_EQ(get(s.base() + "/releases/velmo/dev/latest.json").status, 418);
  EXPECT_EQ(get(s.base() + "/releases/velmo/dev/latest.json").status, 200);
}

TEST(Control, CloseUnansweredEndsTheConnectionAtOnce) {
  TestServer s;
  post_json(s.base() + "/_control/faults",
            {{"path", "/releases/velmo/dev/latest.json"}, {"closeUnanswered", true}, {"times", 1}});
  Call c;
  c.url = s.base() + "/releases/velmo/dev/latest.json";
  c.timeout_ms = 5000;
  Reply r = send(c);
  EXPECT_EQ(r.curl_code, CURLE_GOT_NOTHING);
  EXPECT_EQ(get(s.base() + "/releases/velmo/dev/latest.json").status, 200);
}

TEST(Control, GeneratedLargeWorkspacePagesLikeAnyOther) {
  TestServer s;
  Reply made = post_json(s.base() + "/_control/generate", {{"conversations", 60}, {"people", 120}});
  ASSERT_EQ(made.status, 200);
  std::string ana = s.token_for("ana@velmo.test");
  const std::string chat = "/api/workspaces/ws-harbour/chat";
  json first = get(s.base() + chat + "/channels?kind=channel&limit=50", ana).data();
  EXPECT_EQ(first["items"].size(), 50u);
  EXPECT_TRUE(first["nextCursor"].is_string());
  json people = get(s.base() + chat + "/people?limit=100", ana).data();
  EXPECT_EQ(people["total"], 125);
  EXPECT_EQ(post_json(s.base() + "/_control/generate", {{"people", -1}}).status, 400);
  EXPECT_EQ(post_json(s.base() + "/_control/generate", {{"workspaceId", "ws-none"}}).status, 404);
}

TEST(Control, RequestLogKeepsTheHeadersThatMatterButNeverTheToken) {
  TestServer s;
  std::string token = s.token_for("ben@velmo.test");
  get(s.base() + "/api/workspaces/ws-harbour/chat/messages/m-photo/file", token,
      {"Range: bytes=0-9", "User-Agent: BraskVelmo-Desktop/0.4.1"});
  Reply log = get(s.base() + "/_control/requests?prefix=/api/workspaces/ws-harbour");
  ASSERT_EQ(log.data().size(), 1u);
  json e = log.data()[0];
  EXPECT_EQ(e["method"], "GET");
  EXPECT_EQ(e["status"], 206);
  EXPECT_EQ(e["authUser"], "u-ben");
  EXPECT_EQ(e["headers"]["range"], "bytes=0-9");
  EXPECT_EQ(e["headers"]["user-agent"], "BraskVelmo-Desktop/0.4.1");
  EXPECT_EQ(e["headers"]["authorization"], "Bearer sha256:" + to_hex(sha256(token)).substr(0, 16));
  EXPECT_EQ(log.body.find(token), std::string::npos);
  Call clear;
  clear.method = "DELETE";
  clear.url = s.base() + "/_control/requests";
  send(clear);
  EXPECT_TRUE(get(s.base() + "/_control/requests").data().empty());
}

TEST(Control, ActingAsAnotherUserAndResetToTheSeed) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  Reply posted = post_json(s.base() + "/_control/as/u-dev/post",
                           {{"channelId", "c-general"}, {"body", "From Dev"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  std::string id = posted.data()["id"];
  post_json(s.base() + "/_control/as/u-ben/react", {{"messageId", id}, {"emoji", "👍"}});
  Reply page = get(s.base() + "/api/workspaces/ws-harbour/chat/channels/c-general/messages", token);
  json last = page.data()["messages"].back();
  EXPECT_EQ(last["id"], id);
  EXPECT_EQ(last["senderId"], "u-dev");
  EXPECT_EQ(last["reactions"][0]["users"], json::array({"u-ben"}));

  EXPECT_EQ(post_json(s.base() + "/_control/reset", json::object()).status, 200);
  EXPECT_EQ(get(s.base() + "/api/workspaces", token).status, 401);  // sessions are gone too
  token = s.token_for("ana@velmo.test");
  page = get(s.base() + "/api/workspaces/ws-harbour/chat/channels/c-general/messages", token);
  const json after = page.data();
  for (const auto& m : after["messages"]) EXPECT_NE(m["id"], id);
  EXPECT_EQ(post_json(s.base() + "/_control/faults", {{"status", 500}}).status, 400);
}

TEST(Control, ActingAsChangesRolesAndArchivesAsTheRestRoutesWouldAllow) {
  TestServer s;
  std::string ben = s.token_for("ben@velmo.test");
  std::string as = s.base() + "/_control/as/";
  // Eli is a plain member of #random: refused like the REST routes refuse him.
  Reply refused = post_json(as + "u-eli/role",
                            {{"channelId", "c-random"}, {"userId", "u-dev"}, {"role", "admin"}});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(post_json(as + "u-eli/archive", {{"channelId", "c-random"}, {"on", true}}).status, 403);
  EXPECT_EQ(post_json(as + "u-ben/role",
                      {{"channelId", "c-random"}, {"userId", "u-dev"}, {"role", "boss"}})
                .status,
            400);

  Reply made = post_json(as + "u-ben/role",
                         {{"channelId", "c-random"}, {"userId", "u-dev"}, {"role", "admin"}});
  ASSERT_EQ(made.status, 200) << made.body;
  Reply members = get(s.base() + "/api/workspaces/ws-harbour/chat/channels/c-random/members", ben);
  json listed = members.data().is_array() ? members.data() : members.data()["items"];
  for (const auto& m : listed)
    if (m["userId"] == "u-dev") EXPECT_EQ(m["channelRole"], "admin");

  ASSERT_EQ(post_json(as + "u-ben/archive", {{"channelId", "c-random"}, {"on", true}}).status, 200);
  Reply archived = get(s.base() + "/api/workspaces/ws-harbour/chat/channels?archived=1", ben);
  bool found = false;
  json channels = archived.data().is_array() ? archived.data() : archived.data()["items"];
  for (const auto& c : channels) found = found || c["id"] == "c-random";
  EXPECT_TRUE(found) << archived.body;
  EXPECT_EQ(post_json(as + "u-ben/archive", {{"channelId", "c-random"}, {"on", false}}).status,
            200);
  Reply defaults = post_json(as + "u-ben/archive", {{"channelId", "c-general"}, {"on", true}});
  EXPECT_EQ(defaults.status, 409);
  EXPECT_EQ(defaults.json_body()["error"], "DEFAULT_CHANNEL");
}

TEST(Control, RequestLogKeepsApiJsonBodiesButNotTheTokenExchangeNorHugeOnes) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string prefs = "/api/workspaces/ws-harbour/chat/preferences";
  json change = {{"messages", {{"enterSends", false}}}};
  ASSERT_EQ(call_json("PATCH", s.base() + prefs, change, token).status, 200);
  post_json(s.base() + "/api/desktop/token",
            {{"code", "secret-code"}, {"codeVerifier", "secret-verifier"}});
  std::string big(20000, 'x');
  call_json("PATCH", s.base() + prefs, {{"status", {{"text", big}}}}, token);

  Reply log = get(s.base() + "/_control/requests?prefix=/api/");
  ASSERT_GE(log.data().size(), 3u);
  json entries = log.data();
  EXPECT_EQ(entries[entries.size() - 3]["body"], change);
  EXPECT_TRUE(entries[entries.size() - 2]["body"].is_null());
  EXPECT_TRUE(entries[entries.size() - 1]["body"].is_null());
  EXPECT_EQ(log.body.find("secret-verifier"), std::string::npos);
}

}  // namespace
}  // namespace devserver::test
