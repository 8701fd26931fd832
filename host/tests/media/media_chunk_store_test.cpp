// The chunk store against small loopback servers: what it asks for, what it
// keeps, and where it gives up to the pass-through.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/prefetch.hpp"
#include "support/devserver.hpp"
#include "support/loopback_server.hpp"
#include "support/media_dir_fixture.hpp"
#include "tests/fake_app.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

using testing::LoopbackServer;
using testing::SeenRequest;
using testing::wait_until;

const std::string kPath = "/workspaces/w/chat/messages/m/file";

LoopbackServer::Script ranged_file(std::string file, std::string type = "text/plain") {
  return LoopbackServer::ranged_file(std::move(file), std::move(type));
}

class MediaChunkStore : public testing::MediaDirTest {
 protected:
  testing::MediaTestApp& app_ = *MediaDirTest::app_;
};

TEST_F(MediaChunkStore, KeepsNinetySixChunksFirstInFirstOut) {
  for (std::uint64_t i = 0; i < MAX_CHUNKS; ++i)
    app().chunks().insert(kPath, i, {100'000'000, "x/y"}, "c");
  EXPECT_EQ(app().chunks().chunk_count(), 96u);
  // Fetched again: new bytes, same place at the front.
  app().chunks().insert(kPath, 0, {100'000'000, "x/y"}, "again");
  EXPECT_EQ(app().chunks().order().front(), (ChunkKey{kPath, 0}));
  // The 97th new chunk pushes out the one inserted first.
  app().chunks().insert(kPath, 96, {100'000'000, "x/y"}, "c");
  EXPECT_EQ(app().chunks().chunk_count(), 96u);
  EXPECT_FALSE(app().chunks().has_chunk(kPath, 0));
  EXPECT_TRUE(app().chunks().has_chunk(kPath, 1));
  EXPECT_TRUE(app().chunks().has_chunk(kPath, 96));
  EXPECT_EQ(app().chunks().order().front(), (ChunkKey{kPath, 1}));
}

TEST_F(MediaChunkStore, CutsAnAnswerIntoMebibyteChunksFromItsFirstIndex) {
  std::string body(2 * CHUNK_SIZE + 5, 'b');
  body[CHUNK_SIZE] = 'X';
  app().chunks().insert(kPath, 3, {10 * CHUNK_SIZE, "x/y"}, body);
  EXPECT_EQ(app().chunks().order(), (std::deque<ChunkKey>{{kPath, 3}, {kPath, 4}, {kPath, 5}}));
  EXPECT_EQ(app().chunks().meta(kPath)->total, 10 * CHUNK_SIZE);
  // An empty body records the total but gives no chunk.
  app().chunks().insert("/other", 0, {7, "x/y"}, "");
  EXPECT_EQ(app().chunks().meta("/other")->total, 7u);
  EXPECT_FALSE(app().chunks().has_chunk("/other", 0));
}

TEST_F(MediaChunkStore, AnswersARangeFromOneRequestForTheMissingChunk) {
  const std::string file = testing::patterned_bytes(3 * CHUNK_SIZE + 10);
  LoopbackServer server(ranged_file(file));
  point_media_at(server.base() + "/api");
  without_media_dir();  // no background download to store

  auto answer = velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{1000, 1999}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 206);
  using H = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(answer->headers, (H{{"content-type", "text/plain"},
                                {"content-range", "bytes 1000-1999/3145738"},
                                {"content-length", "1000"},
                                {"accept-ranges", "bytes"},
                                {"cache-control", "private, max-age=3600"}}));
  EXPECT_EQ(answer->body, file.substr(1000, 1000));
  auto seen = server.requests();
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/api" + kPath);
  EXPECT_EQ(seen[0].headers["range"], "bytes=0-1048575");
  EXPECT_EQ(seen[0].headers["user-agent"], "BraskVelmo-Desktop/0.4.1");
  EXPECT_EQ(seen[0].headers.count("authorization"), 0u);

  // Across a chunk border to the end of the file: only chunks 1 to 3 are fetched.
  auto tail =
      velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{CHUNK_SIZE - 2, std::nullopt}));
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->body, file.substr(CHUNK_SIZE - 2));
  std::vector<std::string> ranged;
  for (const auto& r : server.requests())
    if (r.headers.count("range")) ranged.push_back(r.headers.at("range"));
  EXPECT_EQ(ranged, (std::vector<std::string>{"bytes=0-1048575", "bytes=1048576-4194303"}));
}

TEST_F(MediaChunkStore, SendsTheTokenWhenOneIsStored) {
  LoopbackServer server(ranged_file("0123456789"));
  point_media_at(server.base() + "/api");
  app_.set_token("tok-1");
  ASSERT_TRUE(velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{2, 4})));
  EXPECT_EQ(server.requests().at(0).headers["authorization"], "Bearer tok-1");
}

TEST_F(MediaChunkStore, GivesUpWhereTheServiceCannotServeChunks) {
  using Script = LoopbackServer::Script;
  struct Case {
    const char* what;
    Script script;
  } cases[] = {
      {"a 200 to a ranged request",
       [](const SeenRequest&) { return LoopbackServer::response(200, {}, "whole file"); }},
      {"a total of *",
       [](const SeenRequest&) {
         return LoopbackServer::response(206, {{"Content-Range", "bytes 0-9/*"}}, "0123456789");
       }},
      {"no content-range",
       [](const SeenRequest&) { return LoopbackServer::response(206, {}, "0123456789"); }},
      {"a 404", [](const SeenRequest&) { return LoopbackServer::response(404, {}, "{}"); }},
      {"no answer at all", [](const SeenRequest&) { return std::string(); }},
      {"a body that breaks off",
       [](const SeenRequest&) {
         return std::string(
             "HTTP/1.1 206 X\r\nContent-Range: bytes 0-9/10\r\nContent-Length: 10\r\n\r\n0123");
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    app().reset_media_state();
    LoopbackServer server(c.script);
    point_media_at(server.base() + "/api");
    EXPECT_FALSE(velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{0, 4})));
    EXPECT_EQ(server.requests().size(), 1u);  // a failed fetch is not repeated
    EXPECT_FALSE(app().chunks().meta(kPath));
  }
}

TEST_F(MediaChunkStore, AChunkTooShortIsTriedTwiceThenGivenUp) {
  LoopbackServer server([](const SeenRequest&) {
    return LoopbackServer::response(206, {{"Content-Range", "bytes 0-1048575/5000"}},
                                    std::string(50, 'x'));
  });
  point_media_at(server.base() + "/api");
  EXPECT_FALSE(velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{100, 200})));
  // The second attempt finds chunk 0 present and asks nothing more.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(MediaChunkStore, AStartBeyondAKnownTotalIs416WithOnlyItsContentRange) {
  app().chunks().insert(kPath, 0, {5000, "text/plain"}, std::string(5000, 'x'));
  without_media_dir();
  LoopbackServer server([](const SeenRequest&) { return std::string(); });
  point_media_at(server.base() + "/api");
  auto answer = velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{5000, std::nullopt}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 416);
  using H = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(answer->headers, (H{{"content-range", "bytes */5000"}}));
  EXPECT_TRUE(answer->body.empty());
}

TEST_F(MediaChunkStore, ARangeLargerThanTheStoreGoesToThePassThroughUnfetched) {
  const std::uint64_t total = 100 * CHUNK_SIZE;
  app().chunks().insert(kPath, 0, {total, "x/y"}, std::string(CHUNK_SIZE, 'a'));
  LoopbackServer server([](const SeenRequest&) { return std::string(); });
  point_media_at(server.base() + "/api");
  // 98 chunks could never be held at once: nothing is fetched for them.
  EXPECT_FALSE(
      velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{0, 98 * CHUNK_SIZE - 1})));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(app().chunks().has_chunk(kPath, 0));
}

// A service that claims the largest possible file.
LoopbackServer::Script endless_file() {
  return [](const SeenRequest& r) {
    auto range = parse_byte_range(&r.headers.at("range"));
    return LoopbackServer::response(
        206,
        {{"Content-Range", "bytes " + std::to_string(range->start) + "-" +
                               std::to_string(*range->end) + "/18446744073709551615"}},
        std::string(*range->end - range->start + 1, 'e'));
  };
}

TEST_F(MediaChunkStore, ARangeOfTheWhole64BitSpaceLeavesTheStoreWorking) {
  LoopbackServer server(endless_file());
  point_media_at(server.base() + "/api");
  without_media_dir();
  const ByteRange everything{0, std::numeric_limits<std::uint64_t>::max()};
  EXPECT_FALSE(velmo::testing::run(serve_from_chunks(app_, kPath, everything)));
  // The next ordinary range is answered from the chunk it fetched.
  const std::size_t asked = server.requests().size();
  auto answer = velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{10, 19}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, std::string(10, 'e'));
  EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(MediaChunkStore, ManyHugeRangesAtOnceLeaveTheStoreWorking) {
  LoopbackServer endless(endless_file());
  point_media_at(endless.base() + "/api");
  without_media_dir();
  std::vector<std::thread> askers;
  for (int i = 0; i < 16; ++i)
    askers.emplace_back([&, i] {
      const std::string path = "/workspaces/w/chat/messages/huge-" + std::to_string(i) + "/file";
      for (std::uint64_t start : {0ull, 1ull << 40, (1ull << 63) + 5})
        velmo::testing::run(serve_from_chunks(
            app_, path, ByteRange{start, std::numeric_limits<std::uint64_t>::max()}));
    });
  for (auto& t : askers) t.join();
  LoopbackServer server(ranged_file("0123456789"));
  point_media_at(server.base() + "/api");
  auto first = velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{0, 4}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "01234");
  auto again = velmo::testing::run(serve_from_chunks(app_, kPath, ByteRange{5, 9}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "56789");
  EXPECT_EQ(server.requests().size(), 1u) << "the second range is a chunk hit";
}

TEST_F(MediaChunkStore, TriggerStartsOneDownloadOnlyForSmallFilesNotOnDisk) {
  std::atomic<bool> release{false};
  const std::string file(1000, 'f');
  LoopbackServer server([&](const SeenRequest& r) {
    if (r.headers.count("range")) return std::string();
    // The whole-file download waits until the test lets it finish.
    wait_until([&] { return release.load(); });
    return LoopbackServer::response(200, {{"Content-Type", "image/png"}}, file);
  });
  point_media_at(server.base() + "/api");

  app().chunks().insert("/big", 0, {CACHE_FILE_MAX + 1, "x/y"}, "x");
  EXPECT_FALSE(run_download_trigger(app_, "/big"));
  EXPECT_FALSE(run_download_trigger(app_, "/never-seen"));

  // A file of the largest size kept starts one; what comes is not that size,
  // so nothing of it is kept.
  app().chunks().insert("/edge", 0, {CACHE_FILE_MAX, "x/y"}, "x");
  EXPECT_TRUE(run_download_trigger(app_, "/edge"));

  app().chunks().insert(kPath, 0, {file.size(), "image/png"}, "x");
  EXPECT_TRUE(run_download_trigger(app_, kPath));
  EXPECT_TRUE(app().inflight().contains(kPath));
  EXPECT_FALSE(run_download_trigger(app_, kPath));  // one at a time per file
  release = true;
  ASSERT_TRUE(wait_until([&] { return app().inflight().size() == 0; }));
  EXPECT_EQ(testing::read_file(media_cache_paths(app(), kPath)->bin), file);
  EXPECT_EQ(testing::read_file(media_cache_paths(app(), kPath)->type), "image/png");
  EXPECT_FALSE(run_download_trigger(app_, kPath));  // now on disk
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), "/edge")->bin));
  std::size_t whole = 0;
  for (const auto& r : server.requests()) whole += r.headers.count("range") == 0;
  EXPECT_EQ(whole, 2u);
}

TEST_F(MediaChunkStore, AFailedDownloadLeavesTheInflightSetToo) {
  LoopbackServer server(
      [](const SeenRequest&) { return LoopbackServer::response(500, {}, "down"); });
  point_media_at(server.base() + "/api");
  app().chunks().insert(kPath, 0, {10, "x/y"}, "0123456789");
  EXPECT_TRUE(run_download_trigger(app_, kPath));
  ASSERT_TRUE(wait_until([&] { return !app().inflight().contains(kPath); }));
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), kPath)->bin));
  // Still not on disk, so a later answer starts another one.
  EXPECT_TRUE(run_download_trigger(app_, kPath));
  ASSERT_TRUE(wait_until([&] { return !app().inflight().contains(kPath); }));
}

}  // namespace
}  // namespace velmo
