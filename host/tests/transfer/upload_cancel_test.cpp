// A cancel at each point of an upload, against the service stand-in: what
// every command answers, and whether the stand-in kept the bytes. The page
// ends every cancelled share with a DELETE of its pending upload and
// `upload_forget`, so each case does too.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "commands/shell/tray.hpp"
#include "commands/transfer/upload_part.hpp"
#include "commands/transfer/upload_registry.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "framework/quit.hpp"
#include "service/credential_store.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"

namespace velmo::transfer {
namespace {

using namespace std::chrono_literals;
using testing::bytes_call;
using testing::json_call;
using testing::outcome;
using testing::start;

const std::string kChat = "/workspaces/ws-harbour/chat";

std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 % 251);
  return bytes;
}

class UploadCancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_settings(app, std::nullopt);
    token = stand_in.sign_in();
    app.use_service(stand_in.api_base());
    app.credentials_.items[CREDENTIAL_TARGET] = token;
    id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { forget_aborted(id); }

  // Creates a pending upload of `size` bytes in #general.
  void create(std::size_t size, const std::string& name = "scan.pdf") {
    Json target = stand_in.data("POST", "/api" + kChat + "/channels/c-general/uploads",
                                {{"name", name}, {"size", size}}, token);
    upload = target["token"];
    parts = target.value("parts", Json::array());
  }
  std::string upload_path() const { return kChat + "/uploads/" + upload; }

  Reply open(std::size_t total) {
    return velmo::testing::run(
        upload_open(app, json_call("upload_open", {{"uploadId", id},
                                                   {"url", nullptr},
                                                   {"apiPath", upload_path()},
                                                   {"contentType", "application/pdf"},
                                                   {"total", total}})));
  }
  Invocation chunk_call(const std::string& bytes) {
    return bytes_call("upload_chunk", bytes, {{"x-upload-id", id}});
  }
  Reply chunk(const std::string& bytes) {
    return velmo::testing::run(upload_chunk(app, chunk_call(bytes)));
  }
  Invocation id_call(const std::string& name) { return json_call(name, {{"uploadId", id}}); }
  Reply finish() { return velmo::testing::run(upload_finish(app, id_call("upload_finish"))); }
  Reply abort() { return upload_abort(app, id_call("upload_abort")); }
  Reply forget() { return upload_forget(app, id_call("upload_forget")); }

  // The page's end of a cancelled share.
  long remove() { return stand_in.request("DELETE", "/api" + upload_path(), "", token).status; }
  long complete() {
    return stand_in
        .request("POST", "/api" + kChat + "/channels/c-general/uploads/complete",
                 Json{{"token", upload}}.dump(), token)
        .status;
  }
  // What the stand-in holds of the pending upload; null once it is gone.
  Json held() {
    for (const Json& u : stand_in.data("GET", "/_control/uploads"))
      if (u["token"] == upload) return u;
    return nullptr;
  }
  // The PUTs the stand-in answered on the upload path.
  Json answered_puts() {
    Json puts = Json::array();
    for (const Json& r : stand_in.data("GET", "/_control/requests?prefix=/api" + upload_path()))
      if (r["method"] == "PUT") puts.push_back(r);
    return puts;
  }
  bool progress_reached(std::uint64_t sent) {
    for (const Json& e : testing::events_named(app, "upload:progress"))
      if (e["id"] == id && e["sent"] == sent) return true;
    return false;
  }
  template <class Pred>
  static bool eventually(Pred pred) {
    // Up to 30 s: under ThreadSanitizer beside a busy build, a step can take
    // seconds; a condition that holds ends the wait at once.
    for (int i = 0; i < 600; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::size_t files_in_general() {
    std::size_t n = 0;
    const Json page =
        stand_in.data("GET", "/api" + kChat + "/channels/c-general/messages", nullptr, token);
    for (const Json& m : page["messages"]) n += m["file"].is_object();
    return n;
  }

  testing::StandIn stand_in;
  velmo::testing::FakeApp app;
  std::string token, id, upload;
  Json parts;
};

TEST_F(UploadCancelTest, WhileTheUploadIsCreatedTheOpenIsRefusedAndNothingIsSent) {
  EXPECT_EQ(outcome(abort()), "ok null");  // the cancel comes before the create answers
  create(1000);
  EXPECT_EQ(outcome(open(1000)), "error: cancelled");
  EXPECT_EQ(outcome(chunk(bytes_of(1000))), "error: cancelled");
  EXPECT_EQ(remove(), 200);
  EXPECT_EQ(outcome(forget()), "ok null");
  EXPECT_TRUE(answered_puts().empty());
  EXPECT_TRUE(held().is_null());
  EXPECT_EQ(complete(), 404);
  EXPECT_TRUE(testing::events_named(app, "upload:progress").empty());
}

TEST_F(UploadCancelTest, AnAbortRacingTheOpenNeverLeavesAnUploadRunning) {
  // Whichever comes first, the open either answers "cancelled" or its entry
  // is the one the abort stops.
  for (int i = 0; i < 50; ++i) {
    id = "race-" + std::to_string(i);
    create(10);
    auto opened = start(upload_open, app,
                        json_call("upload_open", {{"uploadId", id},
                                                  {"url", nullptr},
                                                  {"apiPath", upload_path()},
                                                  {"contentType", "application/pdf"},
                                                  {"total", 10}}));
    if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(20 * i));
    abort();
    std::string answer = outcome(opened.get());
    EXPECT_TRUE(answer == "ok null" || answer == "error: cancelled") << answer;
    EXPECT_EQ(outcome(chunk("0123456789")), "error: cancelled") << "after " << answer;
    EXPECT_EQ(outcome(finish()), "error: cancelled");
    remove();
    forget();
  }
  std::lock_guard lock(UPLOAD_TASKS.mutex);
  EXPECT_TRUE(UPLOAD_TASKS.entries.empty());
}

TEST_F(UploadCancelTest, BetweenSlicesTheWaitingSliceStopsAndNothingIsKept) {
  // More than the channel and the sockets between the two can hold.
  const std::size_t size = 48 << 20, slice = 4 << 20;
  create(size);
  // The stand-in reads slowly, so the slices back up in the channel.
  stand_in.fault(
      {{"path", "/api" + upload_path()}, {"method", "PUT"}, {"readBytesPerSecond", 1 << 20}});
  std::string file = bytes_of(size);
  ASSERT_EQ(outcome(open(size)), "ok null");
  std::future<Reply> waiting;
  for (std::size_t at = 0; at < size; at += slice) {
    waiting = start(upload_chunk, app, chunk_call(file.substr(at, slice)));
    if (waiting.wait_for(500ms) == std::future_status::timeout) break;
    ASSERT_EQ(outcome(waiting.get()), "ok null");
  }
  ASSERT_TRUE(waiting.valid()) << "no slice ever had to wait";
  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(outcome(waiting.get()), "error: stopped");
  EXPECT_EQ(outcome(chunk(file.substr(0, slice))), "error: cancelled");
  EXPECT_EQ(outcome(finish()), "error: cancelled");

  EXPECT_EQ(held()["received"], false) << "the stand-in kept a cut-off body";
  EXPECT_EQ(held()["bytesHeld"], 0);
  EXPECT_EQ(remove(), 200);
  EXPECT_EQ(outcome(forget()), "ok null");
  EXPECT_TRUE(held().is_null());
  EXPECT_EQ(complete(), 404);
}

TEST_F(UploadCancelTest, WhileTheFinishWaitsTheAbortStopsItAndTheDeleteDiscardsTheBytes) {
  const std::size_t size = 1 << 20;
  create(size);
  std::size_t files = files_in_general();
  // The stand-in takes the whole body, then holds its answer.
  stand_in.fault({{"path", "/api" + upload_path()}, {"method", "PUT"}, {"delayMs", 1500}});
  ASSERT_EQ(outcome(open(size)), "ok null");
  ASSERT_EQ(outcome(chunk(bytes_of(size))), "ok null");
  auto finishing = start(upload_finish, app, id_call("upload_finish"));
  ASSERT_TRUE(eventually([&] { return progress_reached(size); }));
  ASSERT_EQ(finishing.wait_for(100ms), std::future_status::timeout);

  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(outcome(finishing.get()), "error: cancelled");
  EXPECT_TRUE(answered_puts().empty()) << "the finish had its answer before the abort";
  EXPECT_EQ(outcome(chunk("x")), "error: cancelled");
  EXPECT_EQ(outcome(finish()), "error: cancelled");

  // The stand-in had every byte: once its delay is over it keeps them…
  ASSERT_TRUE(eventually([&] { return !answered_puts().empty(); }));
  EXPECT_EQ(held()["received"], true);
  // …until the page's DELETE, after which nothing can post them.
  EXPECT_EQ(remove(), 200);
  EXPECT_EQ(outcome(forget()), "ok null");
  EXPECT_TRUE(held().is_null());
  EXPECT_EQ(complete(), 404);
  EXPECT_EQ(files_in_general(), files);
}

TEST_F(UploadCancelTest, AfterTheFinishAnsweredAnAbortChangesNothing) {
  const std::size_t size = 1000;
  create(size);
  ASSERT_EQ(outcome(open(size)), "ok null");
  ASSERT_EQ(outcome(chunk(bytes_of(size))), "ok null");
  EXPECT_EQ(outcome(finish()).rfind("ok {\"status\":200,", 0), 0u);
  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(outcome(finish()), "error: cancelled");
  EXPECT_EQ(held()["received"], true);
  EXPECT_EQ(complete(), 200);  // the page is saving by now: the file is posted
  EXPECT_EQ(outcome(forget()), "ok null");
}

TEST_F(UploadCancelTest, MoreBytesThanDeclaredFailAndTheServiceKeepsNothing) {
  const std::size_t size = 1000;
  create(size);
  std::size_t files = files_in_general();
  ASSERT_EQ(outcome(open(size)), "ok null");
  ASSERT_EQ(outcome(chunk(bytes_of(size))), "ok null");
  chunk("x");  // queued, or refused once the request has stopped
  EXPECT_EQ(outcome(finish()), "error: The upload was longer than its file. Try again.");
  EXPECT_EQ(held()["received"], false) << "the stand-in kept the body cut at its size";
  EXPECT_NE(complete(), 200);
  EXPECT_EQ(remove(), 200);
  EXPECT_EQ(files_in_general(), files);
}

TEST_F(UploadCancelTest, AMarkedPartStopsMidwayAndStorageKeepsNothing) {
  // A part larger than the sockets can hold, read slowly: it is still sending.
  const std::size_t part_size = 16 << 20;
  stand_in.data("POST", "/_control/uploads", {{"partSize", part_size}, {"partThreshold", 1}});
  create(2 * part_size, "cut.mp4");
  ASSERT_EQ(parts.size(), 2u);
  stand_in.fault({{"path", "/storage/*"}, {"method", "PUT"}, {"readBytesPerSecond", 1 << 20}});
  std::string file = bytes_of(part_size);
  auto part = start(upload_part, app,
                    bytes_call("upload_part", file,
                               {{"x-upload-id", id}, {"x-part", "1"}, {"x-part-url", parts[0]}}));
  ASSERT_TRUE(eventually([&] { return !testing::events_named(app, "upload:part").empty(); }));
  EXPECT_EQ(outcome(abort()), "ok null");
  EXPECT_EQ(outcome(part.get()), "error: cancelled");
  EXPECT_EQ(held()["partsStored"], 0);
  EXPECT_EQ(remove(), 200);
  EXPECT_TRUE(held().is_null());
  EXPECT_EQ(outcome(forget()), "ok null");
  EXPECT_FALSE(is_aborted(id));
}

// Quitting, from the tray or to start an updated program, while an upload
// runs: no page will post or cancel it any more, so the host gives it up on
// the service itself, as the page's cancel does.
TEST_F(UploadCancelTest, QuittingGivesUpThePendingUploadOnTheService) {
  struct Case {
    const char* when;
    std::function<void(App&)> quit;
    bool finishing;  // the whole body is in and the finish waits
  } cases[] = {
      {"between slices, Quit Velmo", [](App& a) { on_tray_menu(a, "quit"); }, false},
      {"between slices, an update's restart", restart_velmo, false},
      {"while the finish waits, Quit Velmo", [](App& a) { on_tray_menu(a, "quit"); }, true},
  };
  const std::size_t size = 1 << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    stand_in.request("DELETE", "/_control/faults");
    app.exit_code.reset();
    create(size);
    // Held once the whole body is in, so the finish is still waiting.
    if (c.finishing)
      stand_in.fault({{"path", "/api" + upload_path()}, {"method", "PUT"}, {"delayMs", 1500}});
    ASSERT_EQ(outcome(open(size)), "ok null");
    const std::string file = bytes_of(size);
    std::future<Reply> finishing;
    if (c.finishing) {
      ASSERT_EQ(outcome(chunk(file)), "ok null");
      finishing = start(upload_finish, app, id_call("upload_finish"));
      ASSERT_TRUE(eventually([&] { return progress_reached(size); }));
    } else {
      ASSERT_EQ(outcome(chunk(file.substr(0, size / 2))), "ok null");
    }
    ASSERT_FALSE(held().is_null());

    c.quit(app);
    EXPECT_EQ(app.exit_code, 0);
    EXPECT_TRUE(held().is_null()) << "the service still holds the upload";
    if (finishing.valid()) EXPECT_EQ(outcome(finishing.get()), "error: cancelled");
    EXPECT_EQ(outcome(chunk(file.substr(size / 2))), "error: cancelled");
    // Nothing of it can be posted, also once a held body has been read.
    EXPECT_EQ(complete(), 404);
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    EXPECT_TRUE(UPLOAD_TASKS.entries.empty());
  }
}

}  // namespace
}  // namespace velmo::transfer
