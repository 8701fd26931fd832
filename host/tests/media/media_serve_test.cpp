// serve_media and the pass-through against small loopback servers.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "commands/media/account_media.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/inert.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/prefetch.hpp"
#include "commands/media/scheme.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/dispatch.hpp"
#include "plugins.hpp"
#include "support/devserver.hpp"
#include "support/loopback_server.hpp"
#include "support/media_dir_fixture.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

using testing::LoopbackServer;
using testing::SeenRequest;
using H = std::vector<std::pair<std::string, std::string>>;

const std::string kPath = "/workspaces/ws-1/chat/messages/m-1/file";
// What every media answer ends with, whatever else it carries.
const H kInert{{"x-content-type-options", "nosniff"},
               {"content-security-policy", "default-src 'none'"}};

const H kPdfInert{{"x-content-type-options", "nosniff"},
                  {"content-security-policy", "default-src 'none'; style-src 'unsafe-inline'"}};

H with_inert(H headers) {
  headers.insert(headers.end(), kInert.begin(), kInert.end());
  return headers;
}

SchemeRequest get(std::string path, std::optional<std::string> range = std::nullopt) {
  SchemeRequest request;
  request.method = "GET";
  request.uri = "bvfile://localhost" + path;
  request.path = std::move(path);
  if (range) request.headers["range"] = *range;
  return request;
}

class MediaServe : public testing::MediaDirTest {
 protected:
  void point_at(const LoopbackServer& server) { point_media_at(server.base() + "/api"); }
  testing::MediaTestApp& app_ = *MediaDirTest::app_;
};

TEST_F(MediaServe, RefusesOtherMethodsAndPathsWith404AndNoRequest) {
  LoopbackServer server([](const SeenRequest&) { return LoopbackServer::response(200, {}, "x"); });
  point_at(server);
  std::vector<SchemeRequest> refused;
  for (const char* method : {"HEAD", "POST", "PUT", "get"}) {
    SchemeRequest r = get(kPath);
    r.method = method;
    refused.push_back(r);
  }
  for (std::string path : {kPath + "/", std::string("/workspaces/ws-1/chat/messages/m-1/File"),
                           "/workspaces/ws-1/chat/messages/" + std::string(65, 'a') + "/file",
                           std::string("/workspaces/ws_1/chat/messages/m-1/file"),
                           std::string("/workspaces/ws-1/chat/messages/../file"), std::string("")})
    refused.push_back(get(path));
  for (const auto& r : refused) {
    SchemeResponse answer = testing::serve(app_, r);
    EXPECT_EQ(answer.status, 404) << r.method << " " << r.path;
    EXPECT_EQ(answer.headers, kInert);
    EXPECT_TRUE(answer.body.empty());
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(MediaServe, DiskHitsOfAFiveMillionByteFile) {
  const std::string file = testing::patterned_bytes(5'000'000);
  velmo::testing::run(
      media_cache_store(app(), kPath, file, "video/mp4", media_account_epoch(app())));
  const H head{{"content-type", "video/mp4"},
               {"accept-ranges", "bytes"},
               {"cache-control", "private, max-age=31536000, immutable"}};
  struct Case {
    std::optional<std::string> range;
    int status;
    H more;
    std::uint64_t from, length;
  } cases[] = {
      {std::nullopt, 200, {{"content-length", "5000000"}}, 0, 5'000'000},
      {"bytes=0-",
       206,
       {{"content-range", "bytes 0-4194303/5000000"}, {"content-length", "4194304"}},
       0,
       4'194'304},
      {"bytes=5000000-", 416, {{"content-range", "bytes */5000000"}}, 0, 0},
      {"bytes=4999990-",
       206,
       {{"content-range", "bytes 4999990-4999999/5000000"}, {"content-length", "10"}},
       4'999'990,
       10},
      {"bytes=100-199",
       206,
       {{"content-range", "bytes 100-199/5000000"}, {"content-length", "100"}},
       100,
       100},
      {"bytes=4999999-9999999",
       206,
       {{"content-range", "bytes 4999999-4999999/5000000"}, {"content-length", "1"}},
       4'999'999,
       1},
      {"bytes=9-5", 200, {{"content-length", "5000000"}}, 0, 5'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range.value_or("(no range)"));
    SchemeResponse answer = testing::serve(app_, get(kPath + "?v=3", c.range));
    EXPECT_EQ(answer.status, c.status);
    H expected = head;
    expected.insert(expected.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(answer.headers, with_inert(expected));
    EXPECT_TRUE(answer.body == file.substr(c.from, c.length));
  }
}

// A disk hit's body is read straight into the reader's buffer: while the
// file is in memory every read completes within the call, on the reader's
// own thread, with no thread or buffer between the file and the reader.
TEST_F(MediaServe, ADiskHitInMemoryIsReadWithinEachCall) {
  const std::string file = testing::patterned_bytes(5'000'000);
  velmo::testing::run(
      media_cache_store(app(), kPath, file, "video/mp4", media_account_epoch(app())));
  SchemeResponse answer = velmo::testing::run(serve_media(app_, get(kPath)));
  ASSERT_EQ(answer.status, 200);
  ASSERT_TRUE(answer.stream);
  std::string got;
  std::string piece(8192, '\0');
  int later = 0;
  for (bool end = false; !end;) {
    std::promise<BodyRead> read;
    bool within = false;
    const auto caller = std::this_thread::get_id();
    answer.stream->read(piece.data(), piece.size(), [&](BodyStream::Status status, std::size_t n) {
      within = std::this_thread::get_id() == caller;
      read.set_value({status, n});
    });
    const BodyRead got_now = read.get_future().get();
    if (!within) ++later;
    ASSERT_NE(got_now.status, BodyStream::Status::failed);
    end = got_now.status == BodyStream::Status::end;
    got.append(piece, 0, got_now.size);
  }
  EXPECT_EQ(later, 0);
  EXPECT_TRUE(got == file);
}

TEST_F(MediaServe, AStoredTypeThatIsNoHeaderValueAnswers502) {
  velmo::testing::run(
      media_cache_store(app(), kPath, "bytes", "text/plain", media_account_epoch(app())));
  testing::write_file(media_cache_paths(app(), kPath)->type, "text/plain\r\nx-evil: 1");
  SchemeResponse answer = testing::serve(app_, get(kPath));
  EXPECT_EQ(answer.status, 502);
  EXPECT_EQ(answer.headers, kInert);
  EXPECT_TRUE(answer.body.empty());
}

// A file stored as something the web view would run goes out as a download,
// by whichever path it is answered; the disk keeps the type it came with.
TEST_F(MediaServe, StoredTypesAreAnsweredInertOnEveryPath) {
  struct Case {
    std::string stored, answered;
    H inert = kInert;
  } cases[] = {
      {"text/html", "application/octet-stream"},
      {"image/svg+xml", "application/octet-stream"},
      {"application/xml", "application/octet-stream"},
      {"text/xml; charset=utf-8", "application/octet-stream"},
      // The web view's PDF page lays its viewer out with style attributes.
      {"application/pdf", "application/pdf", kPdfInert},
      {"Application/PDF; x=1", "Application/PDF; x=1", kPdfInert},
      {"image/png", "image/png"},
      {"text/plain; charset=utf-8", "text/plain; charset=utf-8"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string body = "<svg onload=\"fetch('/api/hostile-ran')\"></svg>";
    LoopbackServer server(LoopbackServer::ranged_file(body, c.stored));
    point_at(server);
    const std::string whole = "/workspaces/ws-1/chat/messages/whole-" + std::to_string(n) + "/file";
    const std::string ranged =
        "/workspaces/ws-1/chat/messages/part-" + std::to_string(n++) + "/file";

    SchemeResponse passed = testing::serve(app_, get(whole));     // pass-through
    SchemeResponse from_disk = testing::serve(app_, get(whole));  // disk hit
    EXPECT_EQ(server.requests().size(), 1u);                      // the disk answered the second
    SchemeResponse from_chunks = testing::serve(app_, get(ranged, "bytes=0-9"));
    for (const SchemeResponse* answer : {&passed, &from_disk, &from_chunks}) {
      H types;
      for (const auto& header : answer->headers)
        if (header.first == "content-type") types.push_back(header);
      EXPECT_EQ(types, (H{{"content-type", c.answered}}));
      EXPECT_EQ(H(answer->headers.end() - 2, answer->headers.end()), c.inert);
    }
    EXPECT_EQ(from_chunks.status, 206);
    EXPECT_EQ(velmo::testing::run(media_cache_lookup(app(), whole))->content_type, c.stored);
    // The ranged read of a small file fetches it whole in the background: let
    // that end before the next case points at a server of its own.
    ASSERT_TRUE(velmo::testing::wait_until([&] { return !app().inflight().contains(ranged); }));
  }
}

TEST(MediaTypes, OnlyTypesThatRunNothingAreRenderSafe) {
  for (const char* safe :
       {"image/png", "IMAGE/JPEG", "image/webp", "audio/mp4", "video/webm", "application/pdf",
        "text/plain", "text/csv", "text/markdown", "Text/Plain; charset=utf-8"})
    EXPECT_TRUE(is_render_safe_type(safe)) << safe;
  for (const char* unsafe :
       {"text/html", "image/svg+xml", "IMAGE/SVG+XML; charset=utf-8", "application/xml", "text/xml",
        "application/xhtml+xml", "text/javascript", "application/octet-stream", "image/", "image",
        "", "text/plain2", "multipart/x-mixed-replace"})
    EXPECT_FALSE(is_render_safe_type(unsafe)) << unsafe;
}

TEST_F(MediaServe, PassThroughCopiesStatusHeadersAndBodyAndStoresA200First) {
  LoopbackServer server([](const SeenRequest&) {
    return LoopbackServer::response(200,
                                    {{"Content-Disposition", "inline; filename=\"a.png\""},
                                     {"X-Other", "dropped"},
                                     {"Content-Type", "image/png"},
                                     {"Cache-Control", "no-store"}},
                                    "PNGDATA");
  });
  point_at(server);
  app_.set_token("secret-token");
  SchemeResponse answer = testing::serve(app_, get(kPath));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers, with_inert({{"accept-ranges", "bytes"},
                                        {"cache-control", "private, max-age=3600"},
                                        {"content-type", "image/png"},
                                        {"content-disposition", "inline; filename=\"a.png\""},
                                        {"content-length", "7"}}));
  EXPECT_EQ(answer.body, "PNGDATA");
  // Already on disk when the answer comes back.
  auto hit = velmo::testing::run(media_cache_lookup(app(), kPath));
  ASSERT_TRUE(hit);
  EXPECT_EQ(testing::cached_bytes(*hit), "PNGDATA");
  EXPECT_EQ(hit->content_type, "image/png");

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api" + kPath);
  EXPECT_EQ(seen[0].headers["authorization"], "Bearer secret-token");
  EXPECT_EQ(seen[0].headers["user-agent"], "BraskVelmo-Desktop/0.4.1");
  EXPECT_EQ(seen[0].headers.count("range"), 0u);

  // The next request is a disk hit: no second request.
  EXPECT_EQ(testing::serve(app_, get(kPath)).status, 200);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(MediaServe, OnlyA200WithABodyIsStored) {
  struct Case {
    int status;
    std::string body;
  } cases[] = {{401, R"({"message":"Sign in again.","error":"UNAUTHORIZED"})"},
               {404, "{}"},
               {500, "oops"},
               {200, ""},
               {206, "partial"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    LoopbackServer server([&](const SeenRequest&) {
      return LoopbackServer::response(c.status, {{"Content-Type", "application/json"}}, c.body);
    });
    point_at(server);
    SchemeResponse answer = testing::serve(app_, get(kPath));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(
        answer.headers.at(answer.headers.size() - 3),
        (std::pair<std::string, std::string>{"content-length", std::to_string(c.body.size())}));
    EXPECT_FALSE(fs::exists(media_cache_paths(app(), kPath)->bin));
    // No token stored: no authorization sent.
    EXPECT_EQ(server.requests().at(0).headers.count("authorization"), 0u);
  }
}

TEST_F(MediaServe, RangesReachTheServiceByTheirOwnRules) {
  LoopbackServer server([](const SeenRequest&) {
    return LoopbackServer::response(206, {{"Content-Range", "bytes 0-0/1"}}, "x");
  });
  point_at(server);
  without_media_dir();
  // Ranges that do not parse skip the chunk store and go as they came.
  for (const char* range : {"bytes=-500", "bytes=0-10,20-30", "bytes=9-5"}) {
    testing::serve(app_, get(kPath, std::string(range)));
    EXPECT_EQ(server.requests().back().headers["range"], range);
  }
  // An open range the chunk store gives up goes capped at 4 MiB.
  SchemeResponse answer =
      velmo::testing::run(serve_upstream(app_, kPath, {{"range", "bytes=100-"}}));
  EXPECT_EQ(server.requests().back().headers["range"], "bytes=100-4194403");
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.headers.at(2),
            (std::pair<std::string, std::string>{"content-range", "bytes 0-0/1"}));
  velmo::testing::run(serve_upstream(app_, kPath, {{"range", "bytes=+-"}}));
  EXPECT_EQ(server.requests().back().headers.count("range"), 0u);
}

TEST_F(MediaServe, NoHeadFromTheServiceAnswers502) {
  struct Case {
    const char* what;
    std::optional<LoopbackServer::Script> script;
  } cases[] = {
      {"closed without a word", LoopbackServer::Script([](const SeenRequest&) { return ""; })},
      {"garbage", LoopbackServer::Script([](const SeenRequest&) { return "NOT HTTP\r\n\r\n"; })},
      {"nobody listening", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<LoopbackServer> server;
    if (c.script) {
      server.emplace(*c.script);
      point_at(*server);
    } else {
      LoopbackServer gone([](const SeenRequest&) { return ""; });
      point_media_at(gone.base() + "/api");
    }
    SchemeResponse answer = testing::serve(app_, get(kPath));
    EXPECT_EQ(answer.status, 502);
    EXPECT_EQ(answer.headers, kInert);
    EXPECT_TRUE(answer.body.empty());
  }
}

TEST_F(MediaServe, ABodyThatBreaksOffBeforeItsLengthIs502AndNothingIsStored) {
  LoopbackServer server([](const SeenRequest&) {
    return std::string(
        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\nonly part");
  });
  point_at(server);
  SchemeResponse answer = testing::serve(app_, get(kPath));
  EXPECT_EQ(answer.status, 502);
  EXPECT_EQ(answer.body.find("only part"), std::string::npos);
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), kPath)->bin));
}

TEST_F(MediaServe, TheHandlerAnswersOnceFromATaskOfItsOwn) {
  velmo::testing::run(
      media_cache_store(app(), kPath, "cached", "text/plain", media_account_epoch(app())));
  std::promise<std::pair<SchemeResponse, std::thread::id>> answered;
  auto calls = std::make_shared<std::atomic<int>>(0);
  media_scheme_handler(app_, get(kPath), [&answered, calls](SchemeResponse r) {
    if (calls->fetch_add(1) == 0) answered.set_value({std::move(r), std::this_thread::get_id()});
  });
  auto [response, thread] = answered.get_future().get();
  EXPECT_EQ(response.status, 200);
  ASSERT_TRUE(testing::take_body(response));
  EXPECT_EQ(response.body, "cached");
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(calls->load(), 1);
}

TEST_F(MediaServe, TheSchemeAndTheCommandAreRegistered) {
  EXPECT_EQ(extra_schemes().count("bvfile"), 1u);
  const CommandEntry* clear = command_table().find("media_cache_clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->runs_on, RunsOn::task);
}

}  // namespace
}  // namespace velmo
