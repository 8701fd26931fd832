#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/transfer/upload_registry.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "framework/memory_return.hpp"
#include "service/api_path.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "support/harness.hpp"
#include "support/test_server.hpp"

namespace velmo::transfer {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using testing::bytes_call;
using testing::json_call;
using testing::outcome;
using testing::SeenRequest;
using testing::start;
using testing::TestServer;

class UploadStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_settings(app, std::nullopt);
    app.use_service(api.url("/api"));
    app.credentials_.items[CREDENTIAL_TARGET] = "tok-1";
    id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  Reply open(Json args) {
    args["uploadId"] = args.value("uploadId", id);
    if (!args.contains("contentType")) args["contentType"] = "application/pdf";
    return velmo::testing::run(upload_open(app, json_call("upload_open", args)));
  }
  Reply chunk(const std::string& bytes) {
    return velmo::testing::run(
        upload_chunk(app, bytes_call("upload_chunk", bytes, {{"x-upload-id", id}})));
  }
  std::future<Reply> chunk_later(const std::string& bytes) {
    return start(upload_chunk, app, bytes_call("upload_chunk", bytes, {{"x-upload-id", id}}));
  }
  Reply finish() {
    return velmo::testing::run(upload_finish(app, json_call("upload_finish", {{"uploadId", id}})));
  }
  Reply abort() { return upload_abort(app, json_call("upload_abort", {{"uploadId", id}})); }
  std::vector<std::uint64_t> sent_events() {
    std::vector<std::uint64_t> sent;
    for (const Json& e : testing::events_named(app, "upload:progress"))
      if (e["id"] == id) sent.push_back(e["sent"]);
    return sent;
  }
  std::size_t marks() {
    std::lock_guard lock(ABORTED_UPLOADS.mutex);
    return std::count(ABORTED_UPLOADS.ids.begin(), ABORTED_UPLOADS.ids.end(), id);
  }

  velmo::testing::FakeApp app;
  TestServer api;
  TestServer storage{TestServer::Mode::tls};
  std::string id;
};

TEST_F(UploadStreamTest, OpenRefusesSizesAndPlacesOutOfBounds) {
  struct Case {
    Json args;
    std::string error;
  } cases[] = {
      {{{"total", 0}, {"apiPath", "/u"}}, "Files up to 500 MB."},
      {{{"total", 524288001}, {"apiPath", "/u"}}, "Files up to 500 MB."},
      {{{"total", 1}, {"url", "HTTPS://127.0.0.1/x"}}, "Not somewhere a file may be sent."},
      {{{"total", 1}, {"url", "http://127.0.0.1/x"}}, "Not somewhere a file may be sent."},
      {{{"total", 1}, {"url", nullptr}, {"apiPath", nullptr}}, "Not somewhere a file may be sent."},
      {{{"total", 1}, {"apiPath", "//evil.example/x"}}, "Not somewhere a file may be sent."},
      {{{"total", 1}, {"apiPath", "/a/../b"}}, "Not somewhere a file may be sent."},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(open(c.args)), "error: " + c.error) << c.args;
  EXPECT_TRUE(testing::events_named(app, "upload:progress").empty());
  EXPECT_EQ(outcome(chunk("x")), "error: cancelled") << "nothing was opened";
}

TEST_F(UploadStreamTest, TheLargestFileIsAccepted) {
  EXPECT_EQ(outcome(open({{"total", 524288000}, {"apiPath", "/u"}})), "ok null");
  // Finishing waits for the request to end, so no transfer outlives the test;
  // a body short of its declared length is cut off rather than waited out.
  EXPECT_EQ(outcome(finish()),
            "error: The upload was cut off. Check your connection and try again.");
}

TEST_F(UploadStreamTest, ABodyShortOfItsLengthIsCutOffAtOnce) {
  ASSERT_EQ(outcome(open({{"total", 10}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk("12345")), "ok null");
  EXPECT_EQ(outcome(finish()),
            "error: The upload was cut off. Check your connection and try again.");
}

TEST_F(UploadStreamTest, MoreThanTheDeclaredSizeFailsBeforeTheServiceHasTheFile) {
  struct Case {
    const char* how;
    std::vector<std::string> chunks;
  } cases[] = {
      {"a chunk after the whole size", {"12345", "67890", "x"}},
      {"one chunk past the size", {"12345", "678901"}},
      {"a first chunk longer than the file", {"12345678901"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    id = std::string("overrun-") + c.how;
    ASSERT_EQ(outcome(open({{"total", 10}, {"apiPath", "/u"}})), "ok null");
    // The chunk that overruns may find the request already stopped.
    for (const auto& bytes : c.chunks) chunk(bytes);
    EXPECT_EQ(outcome(finish()), "error: The upload was longer than its file. Try again.");
  }
  // The service never got a whole body, so it never answered one.
  for (const auto& seen : api.requests()) EXPECT_LT(seen.body.size(), 10u) << seen.body;

  // Exactly the declared size still goes through.
  id = "exact";
  ASSERT_EQ(outcome(open({{"total", 10}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk("12345")), "ok null");
  ASSERT_EQ(outcome(chunk("67890")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  EXPECT_EQ(api.requests().back().body, "1234567890");
}

TEST_F(UploadStreamTest, AnAbortGivesTheUploadsMemoryBack) {
  // The service takes nothing, so the slices wait in the upload.
  api.hold();
  ASSERT_EQ(outcome(open({{"total", 12 << 20}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk(std::string(4 << 20, 'a'))), "ok null");
  ASSERT_EQ(outcome(chunk(std::string(4 << 20, 'b'))), "ok null");
  const unsigned long before = freed_memory_returns();
  EXPECT_EQ(outcome(abort()), "ok null");
  bool returned = false;
  for (int i = 0; i < 600 && !returned; ++i) {
    returned = freed_memory_returns() > before;
    if (!returned) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(returned) << "the aborted upload's memory stayed with the allocator";
  EXPECT_EQ(outcome(finish()), "error: cancelled");
  api.release();
}

TEST_F(UploadStreamTest, StreamsChunksToTheApiWithTokenAndAnswersTheReply) {
  api.answer_with([](const SeenRequest&) {
    return Answer{201, {{"Content-Type", "application/json"}}, "{\"data\":\"caf\xc3\xa9\"}\n"};
  });
  const std::size_t mib4 = 4 << 20;
  std::string file(10 << 20, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 251);
  ASSERT_EQ(outcome(open({{"total", file.size()}, {"apiPath", "/workspaces/w/chat/uploads/t1"}})),
            "ok null");
  for (std::size_t at = 0; at < file.size(); at += mib4)
    ASSERT_EQ(outcome(chunk(file.substr(at, mib4))), "ok null");
  EXPECT_EQ(outcome(finish()),
            "ok {\"status\":201,\"body\":\"{\\\"data\\\":\\\"caf\xc3\xa9\\\"}\\n\"}");

  EXPECT_EQ(sent_events(), (std::vector<std::uint64_t>{0, 4194304, 8388608, 10485760}));
  for (const Json& e : testing::events_named(app, "upload:progress"))
    EXPECT_EQ(e["total"], file.size());
  auto seen = api.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].target, "/api/workspaces/w/chat/uploads/t1");
  EXPECT_EQ(*seen[0].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(*seen[0].header("content-type"), "application/pdf");
  EXPECT_EQ(*seen[0].header("content-length"), std::to_string(file.size()));
  EXPECT_EQ(*seen[0].header("user-agent"), "BraskVelmo-Desktop/0.4.1");
  EXPECT_EQ(seen[0].header("accept"), nullptr);
  EXPECT_TRUE(seen[0].body == file) << "the service got other bytes";
}

// The service's answer is kept whole only within the bound of any answer:
// past it the finish fails instead of holding it, or answering part of it.
TEST_F(UploadStreamTest, AnAnswerLongerThanIsKeptFailsTheFinish) {
  api.answer_with([](const SeenRequest&) {
    return Answer{
        201, {{"Content-Type", "application/json"}}, std::string(HTTP_KEPT_BODY_MAX + 1, 'x')};
  });
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/workspaces/w/chat/uploads/t1"}})), "ok null");
  ASSERT_EQ(outcome(chunk("abc")), "ok null");
  EXPECT_EQ(outcome(finish()), std::string("error: ") + ANSWER_TOO_LARGE);
}

TEST_F(UploadStreamTest, OneByteSendsTheOpeningEventThenTheByte) {
  ASSERT_EQ(outcome(open({{"total", 1}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk("z")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  EXPECT_EQ(sent_events(), (std::vector<std::uint64_t>{0, 1}));
}

TEST_F(UploadStreamTest, WithoutATokenTheRequestGoesWithoutAuthorization) {
  app.credentials_.items.clear();
  ASSERT_EQ(outcome(open({{"total", 1}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk("z")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  EXPECT_EQ(api.requests().at(0).header("authorization"), nullptr);
}

TEST_F(UploadStreamTest, AnHttpsUrlWinsOverTheApiPathAndGetsNoToken) {
  ASSERT_EQ(outcome(open({{"total", 3}, {"url", storage.url("/put/here")}, {"apiPath", "/u"}})),
            "ok null");
  ASSERT_EQ(outcome(chunk("abc")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  ASSERT_EQ(storage.requests().size(), 1u);
  EXPECT_EQ(storage.requests()[0].target, "/put/here");
  EXPECT_EQ(storage.requests()[0].header("authorization"), nullptr);
  EXPECT_TRUE(api.requests().empty());
}

TEST_F(UploadStreamTest, AFifthChunkWaitsUntilTheRequestTakesOne) {
  storage.hold();  // no TLS handshake, so the request takes nothing yet
  ASSERT_EQ(outcome(open({{"total", 5}, {"url", storage.url("/slow")}})), "ok null");
  for (const char* c : {"1", "2", "3", "4"}) ASSERT_EQ(outcome(chunk(c)), "ok null");
  auto fifth = chunk_later("5");
  EXPECT_EQ(fifth.wait_for(300ms), std::future_status::timeout) << "no back-pressure";
  storage.release();
  EXPECT_EQ(outcome(fifth.get()), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  EXPECT_EQ(storage.requests().at(0).body, "12345");
}

TEST_F(UploadStreamTest, AbortStopsAWaitingChunkAndLaterCommandsAreCancelled) {
  storage.hold();
  ASSERT_EQ(outcome(open({{"total", 5}, {"url", storage.url("/slow")}})), "ok null");
  for (const char* c : {"1", "2", "3", "4"}) ASSERT_EQ(outcome(chunk(c)), "ok null");
  auto fifth = chunk_later("5");
  ASSERT_EQ(fifth.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(outcome(fifth.get()), "error: stopped");
  EXPECT_EQ(outcome(chunk("6")), "error: cancelled");
  EXPECT_EQ(outcome(finish()), "error: cancelled");
  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(marks(), 1u) << "two aborts mark the id once";
  upload_forget(app, json_call("upload_forget", {{"uploadId", id}}));
  EXPECT_EQ(marks(), 0u);
  storage.release();
  EXPECT_TRUE(storage.requests().empty()) << "the aborted request went on";
}

TEST_F(UploadStreamTest, FinishingTwiceAnswersCancelledTheSecondTime) {
  ASSERT_EQ(outcome(open({{"total", 1}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk("z")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  EXPECT_EQ(outcome(finish()), "error: cancelled");
}

TEST_F(UploadStreamTest, AbortingAnUnknownIdOnlyMarksIt) {
  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(marks(), 1u);
  upload_forget(app, json_call("upload_forget", {{"uploadId", id}}));
  EXPECT_EQ(marks(), 0u);
}

TEST_F(UploadStreamTest, AnEarlyAnswerStopsTheChunksAndIsTheReply) {
  api.answer_before_body(true);
  api.answer_with([](const SeenRequest&) { return Answer{413, {}, "Too big"}; });
  ASSERT_EQ(outcome(open({{"total", 100 << 20}, {"apiPath", "/u"}})), "ok null");
  std::string last;
  for (int i = 0; i < 100 && last != "error: stopped"; ++i)
    last = outcome(chunk(std::string(1 << 20, 'x')));
  EXPECT_EQ(last, "error: stopped");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":413,\"body\":\"Too big\"}");
}

TEST_F(UploadStreamTest, AnUnreachableServiceCutsTheUploadOff) {
  int closed_port;
  {
    TestServer gone;
    closed_port = gone.port();
  }
  app.use_service("http://127.0.0.1:" + std::to_string(closed_port) + "/api");
  ASSERT_EQ(outcome(open({{"total", 1}, {"apiPath", "/u"}})), "ok null");
  EXPECT_EQ(outcome(finish()),
            "error: The upload was cut off. Check your connection and try again.");
}

TEST_F(UploadStreamTest, AHeaderTheClientCannotSendCutsTheUploadOff) {
  ASSERT_EQ(outcome(open({{"total", 1}, {"apiPath", "/u"}, {"contentType", "a/b\r\nX-Evil: 1"}})),
            "ok null");
  EXPECT_EQ(outcome(finish()),
            "error: The upload was cut off. Check your connection and try again.");
  EXPECT_TRUE(api.requests().empty());
}

TEST_F(UploadStreamTest, OpeningAgainReplacesTheEntry) {
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/first"}})), "ok null");
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/second"}})), "ok null");
  ASSERT_EQ(outcome(chunk("abc")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  for (const auto& r : api.requests())
    if (r.target == "/api/second") EXPECT_EQ(r.body, "abc");
}

// Descriptors open in this process; a request left running keeps its socket.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

bool settles_at(std::size_t descriptors) {
  for (int i = 0; i < 100; ++i) {
    if (open_descriptors() <= descriptors) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST_F(UploadStreamTest, OpeningAnIdAgainStopsTheEarlierUpload) {
  // One whole upload first, so what the HTTP library keeps open for good
  // is open before counting; counted once the host has closed the upload's
  // connection, which the test server sees end.
  ASSERT_EQ(outcome(open({{"total", 1}, {"apiPath", "/warm"}})), "ok null");
  ASSERT_EQ(outcome(chunk("z")), "ok null");
  ASSERT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  api.wait_for_ended_connections(1);
  const std::size_t before = open_descriptors();
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/first"}})), "ok null");
  api.wait_for_connections(2);
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/second"}})), "ok null");
  ASSERT_EQ(outcome(chunk("abc")), "ok null");
  EXPECT_EQ(outcome(finish()), "ok {\"status\":200,\"body\":\"\"}");
  // The test server keeps one socket of each connection it accepted (here
  // two) until it ends; the host keeps none.
  EXPECT_TRUE(settles_at(before + 2)) << "the first upload's request still runs";
}

TEST_F(UploadStreamTest, AnUploadWithoutChunksIsAbortedAndForgotten) {
  ::setenv("VELMO_TEST_UPLOAD_IDLE_MS", "500", 1);
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/u"}})), "ok null");
  auto gone = [&] {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    return UPLOAD_TASKS.entries.count(id) == 0;
  };
  for (int i = 0; i < 200 && !gone(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(gone()) << "the idle upload is still in the table";
  auto finished = start(upload_finish, app, json_call("upload_finish", {{"uploadId", id}}));
  ASSERT_EQ(finished.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(outcome(finished.get()), "error: cancelled");
  ::unsetenv("VELMO_TEST_UPLOAD_IDLE_MS");
}

TEST_F(UploadStreamTest, FinishingAgainstASilentServiceFailsInsteadOfWaiting) {
  ::setenv("VELMO_TEST_STALL_MS", "1000", 1);
  api.answer_with([](const SeenRequest&) {
    std::this_thread::sleep_for(6s);
    return Answer{};
  });
  ASSERT_EQ(outcome(open({{"total", 3}, {"apiPath", "/u"}})), "ok null");
  ASSERT_EQ(outcome(chunk("abc")), "ok null");
  auto finished = start(upload_finish, app, json_call("upload_finish", {{"uploadId", id}}));
  ASSERT_EQ(finished.wait_for(5s), std::future_status::ready) << "no limit on a silent service";
  EXPECT_EQ(outcome(finished.get()),
            "error: The upload was cut off. Check your connection and try again.");
  ::unsetenv("VELMO_TEST_STALL_MS");
}

TEST_F(UploadStreamTest, ChunksNeedAnIdAndBytes) {
  EXPECT_EQ(outcome(velmo::testing::run(upload_chunk(app, bytes_call("upload_chunk", "x", {})))),
            "error: No upload named.");
  EXPECT_EQ(outcome(velmo::testing::run(
                upload_chunk(app, bytes_call("upload_chunk", "x", {{"x-upload-id", "\x80"}})))),
            "error: No upload named.");
  Invocation json_body = json_call("upload_chunk", Json::object());
  json_body.headers["x-upload-id"] = id;
  EXPECT_EQ(outcome(velmo::testing::run(upload_chunk(app, json_body))),
            "error: Expected the file's bytes.");
  EXPECT_EQ(outcome(chunk("x")), "error: cancelled");
}

}  // namespace
}  // namespace velmo::transfer
