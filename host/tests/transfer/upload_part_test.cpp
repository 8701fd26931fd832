#include <gtest/gtest.h>

#include "commands/transfer/upload_part.hpp"
#include "commands/transfer/upload_registry.hpp"
#include "service/service.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"
#include "support/test_server.hpp"

namespace velmo::transfer {
namespace {

using testing::Answer;
using testing::bytes_call;
using testing::outcome;
using testing::SeenRequest;
using testing::TestServer;

Invocation part_call(const std::string& id, const std::string& n, const std::string& url,
                     std::string body) {
  return bytes_call("upload_part", std::move(body),
                    {{"x-upload-id", id}, {"x-part", n}, {"x-part-url", url}});
}

std::vector<std::uint64_t> part_events(velmo::testing::FakeApp& app, std::uint32_t n) {
  std::vector<std::uint64_t> sent;
  for (const Json& e : testing::events_named(app, "upload:part"))
    if (e["n"] == n) sent.push_back(e["sent"]);
  return sent;
}

TEST(PartNumber, AcceptsDecimalsWithAnOptionalPlus) {
  EXPECT_EQ(parse_part_number("0"), 0u);
  EXPECT_EQ(parse_part_number("+7"), 7u);
  EXPECT_EQ(parse_part_number("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "-1", "1.5", "4294967296", "1e3", " 1", "0x1"})
    EXPECT_EQ(parse_part_number(bad), std::nullopt) << bad;
}

TEST(UploadPart, ChecksItsHeadersBeforeItsBody) {
  velmo::testing::FakeApp app;
  Invocation json_body;
  json_body.name = "upload_part";
  struct Case {
    Invocation inv;
    std::string error;
  } cases[] = {
      {json_body, "No upload named."},
      {bytes_call("upload_part", "x", {{"x-upload-id", "u"}}), "No part number."},
      {bytes_call("upload_part", "x", {{"x-upload-id", "u"}, {"x-part", ""}}), "No part number."},
      {bytes_call("upload_part", "x", {{"x-upload-id", "u"}, {"x-part", "-1"}}), "No part number."},
      {bytes_call("upload_part", "x", {{"x-upload-id", "u"}, {"x-part", "1"}}), "No part URL."},
      {part_call("u", "1", "http://127.0.0.1/p", "x"), "Not somewhere a file may be sent."},
      {part_call("u", "1", "", "x"), "Not somewhere a file may be sent."},
      {part_call("u", "1", "https://127.0.0.1/\x81", "x"), "No part URL."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(velmo::testing::run(upload_part(app, c.inv))), "error: " + c.error);
  Invocation json_with_headers = part_call("u", "1", "https://127.0.0.1/p", "");
  json_with_headers.raw = false;
  EXPECT_EQ(outcome(velmo::testing::run(upload_part(app, json_with_headers))),
            "error: Expected the file's bytes.");
  EXPECT_TRUE(app.events.empty());
}

class UploadPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_settings(app, std::nullopt);
    id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    storage.answer_with([](const SeenRequest&) {
      return Answer{200, {{"ETag", "\"abc\""}}, "ignored"};
    });
  }
  void TearDown() override { forget_aborted(id); }

  velmo::testing::FakeApp app;
  TestServer storage{TestServer::Mode::tls};
  std::string id;
};

TEST_F(UploadPartTest, SendsSlicesWithProgressAndAnswersTheETag) {
  std::string bytes(600000, 'p');
  EXPECT_EQ(outcome(velmo::testing::run(
                upload_part(app, part_call(id, "3", storage.url("/s/3?sig=1"), bytes)))),
            "ok \"\\\"abc\\\"\"");
  EXPECT_EQ(part_events(app, 3), (std::vector<std::uint64_t>{262144, 524288, 600000}));
  auto seen = storage.requests().at(0);
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.target, "/s/3?sig=1");
  EXPECT_EQ(*seen.header("content-length"), "600000");
  EXPECT_EQ(seen.header("authorization"), nullptr);
  EXPECT_EQ(seen.header("content-type"), nullptr);
  EXPECT_TRUE(seen.body == bytes);
}

TEST_F(UploadPartTest, AnEmptyPartSendsNoEvent) {
  EXPECT_EQ(
      outcome(velmo::testing::run(upload_part(app, part_call(id, "1", storage.url("/s/1"), "")))),
      "ok \"\\\"abc\\\"\"");
  EXPECT_TRUE(testing::events_named(app, "upload:part").empty());
  EXPECT_EQ(*storage.requests().at(0).header("content-length"), "0");
}

TEST_F(UploadPartTest, StorageAnswersBecomeTheirTexts) {
  struct Case {
    Answer answer;
    std::string result;
  } cases[] = {
      {{200, {}, ""}, "error: Storage did not confirm the part."},
      {{200, {{"ETag", ""}}, ""}, "ok \"\""},
      {{500, {{"ETag", "\"x\""}}, ""}, "error: Storage answered 500."},
      {{403, {}, ""}, "error: Storage answered 403."},
  };
  for (const auto& c : cases) {
    storage.answer_with([&](const SeenRequest&) { return c.answer; });
    EXPECT_EQ(outcome(velmo::testing::run(
                  upload_part(app, part_call(id, "1", storage.url("/s"), "data")))),
              c.result);
  }
}

TEST_F(UploadPartTest, ABrokenConnectionDrops) {
  int closed_port;
  {
    TestServer gone;
    closed_port = gone.port();
  }
  std::string url = "https://127.0.0.1:" + std::to_string(closed_port) + "/s";
  EXPECT_EQ(outcome(velmo::testing::run(upload_part(app, part_call(id, "1", url, "data")))),
            "error: The connection dropped.");
}

// Marks the upload aborted as soon as the first slice is announced.
class AbortingApp : public velmo::testing::FakeApp {
 public:
  void emit(const std::string& event, const Json& payload) override {
    FakeApp::emit(event, payload);
    if (event == "upload:part") mark_aborted(payload["id"]);
  }
};

TEST_F(UploadPartTest, AnAbortStopsThePartAtItsNextSlice) {
  AbortingApp aborting;
  testing::use_test_settings(aborting, std::nullopt);
  std::string bytes(1 << 20, 'q');
  EXPECT_EQ(outcome(velmo::testing::run(
                upload_part(aborting, part_call(id, "1", storage.url("/s"), bytes)))),
            "error: cancelled");
  EXPECT_EQ(part_events(aborting, 1), (std::vector<std::uint64_t>{262144}));
}

TEST_F(UploadPartTest, AMarkedUploadAnswersCancelledUntilForgotten) {
  mark_aborted(id);
  EXPECT_EQ(
      outcome(velmo::testing::run(upload_part(app, part_call(id, "1", storage.url("/s"), "data")))),
      "error: cancelled");
  EXPECT_TRUE(testing::events_named(app, "upload:part").empty());
  forget_aborted(id);
  EXPECT_EQ(
      outcome(velmo::testing::run(upload_part(app, part_call(id, "1", storage.url("/s"), "data")))),
      "ok \"\\\"abc\\\"\"");
}

// The stand-in's own presigned storage over its https listener.
TEST(UploadPartStandIn, PartsReachStorageAndCompleteTheUpload) {
  testing::StandIn stand_in;
  std::string token = stand_in.sign_in();
  stand_in.data("POST", "/_control/uploads", {{"partSize", 600000}, {"partThreshold", 1000000}});
  Json target = stand_in.data("POST", "/api/workspaces/ws-harbour/chat/channels/c-general/uploads",
                              {{"name", "big.pdf"}, {"size", 1500000}}, token);
  ASSERT_EQ(target["parts"].size(), 3u);
  std::string file(1500000, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 253);

  velmo::testing::FakeApp app;
  testing::use_test_settings(app, std::nullopt);
  std::vector<std::future<Reply>> parts;
  for (std::uint32_t n = 1; n <= 3; ++n)
    parts.push_back(testing::start(upload_part, app,
                                   part_call("up-1", std::to_string(n), target["parts"][n - 1],
                                             file.substr((n - 1) * 600000, 600000))));
  Json etags = Json::array();
  for (std::uint32_t n = 1; n <= 3; ++n) {
    Reply r = parts[n - 1].get();
    ASSERT_TRUE(r.ok) << r.error;
    etags.push_back({{"n", n}, {"etag", r.value}});
  }
  Json message =
      stand_in.data("POST", "/api/workspaces/ws-harbour/chat/channels/c-general/uploads/complete",
                    {{"token", target["token"]}, {"parts", etags}}, token);
  auto got = stand_in.request(
      "GET",
      "/api/workspaces/ws-harbour/chat/messages/" + message["id"].get<std::string>() + "/file", "",
      token);
  EXPECT_TRUE(got.body == file);

  stand_in.fault({{"path", "/storage/*"}, {"stripHeaders", {"etag"}}, {"times", 1}});
  Json again = stand_in.data("POST", "/api/workspaces/ws-harbour/chat/channels/c-general/uploads",
                             {{"name", "big.pdf"}, {"size", 1500000}}, token);
  EXPECT_EQ(outcome(velmo::testing::run(upload_part(
                app, part_call("up-2", "1", again["parts"][0], file.substr(0, 600000))))),
            "error: Storage did not confirm the part.");
}

}  // namespace
}  // namespace velmo::transfer
