// The media code against the service stand-in, read through its request log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <boost/asio/use_future.hpp>

#include "commands/media/admission.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/file_turns.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/prefetch.hpp"
#include "commands/media/scheme.hpp"
#include "commands/media/serving_memory.hpp"
#include "service/credential_store.hpp"
#include "support/devserver.hpp"
#include "support/media_dir_fixture.hpp"
#include "tests/support/command_calls.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

using H = std::vector<std::pair<std::string, std::string>>;
constexpr std::size_t kTenMebibytes = 10'485'760;

SchemeRequest get(const std::string& path, std::optional<std::string> range = std::nullopt) {
  SchemeRequest request;
  request.method = "GET";
  request.uri = "bvfile://localhost" + path;
  request.path = path;
  if (range) request.headers["range"] = *range;
  return request;
}

// A stand-in of the test's own, so that no other test's request goes to
// it, with Ana signed in and a first file of hers.
struct OwnStandIn {
  testing::Devserver server;
  std::string token = server.sign_in("ana@velmo.test");
  std::string first = testing::patterned_bytes(5000);
  std::string first_path = server.upload(token, "first.png", first);
};

class MediaService : public testing::MediaDirTest {
 protected:
  static void SetUpTestSuite() {
    if (!testing::Devserver::available()) return;
    server_ = new testing::Devserver();
    token_ = server_->sign_in("ana@velmo.test");
    file_ = testing::patterned_bytes(kTenMebibytes);
    path_ = server_->upload(token_, "clip.mp4", file_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "the service stand-in is not built";
    MediaDirTest::SetUp();
    point_media_at(server_->api_base());
    app().set_token(token_);
    server_->clear_faults();
    server_->clear_requests();
  }

  // The "range" headers of the requests for the file, in order; requests
  // without one (background downloads) are counted apart.
  std::vector<std::string> ranges_asked(std::size_t* whole = nullptr) {
    std::vector<std::string> ranges;
    if (whole) *whole = 0;
    for (const auto& entry : server_->requests("/api/workspaces")) {
      const auto& headers = entry.at("headers");
      if (headers.contains("range"))
        ranges.push_back(headers.at("range").get<std::string>());
      else if (whole)
        ++*whole;
    }
    return ranges;
  }

  bool wait_for(const std::function<bool()>& done) {
    return testing::wait_until(done, std::chrono::seconds(30));
  }

  // Media traffic goes to that stand-in, as Ana.
  void use(const OwnStandIn& own) {
    point_media_at(own.server.api_base());
    app().set_token(own.token);
  }

  static testing::Devserver* server_;
  static std::string token_, file_, path_;
};

testing::Devserver* MediaService::server_ = nullptr;
std::string MediaService::token_, MediaService::file_, MediaService::path_;

TEST_F(MediaService, AFirstSmallRangeFetchesOneChunkAndStartsOneDownload) {
  without_media_dir();
  SchemeResponse answer = testing::serve(app(), get(path_, "bytes=0-131071"));
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.headers, (H{{"content-type", "video/mp4"},
                               {"content-range", "bytes 0-131071/10485760"},
                               {"content-length", "131072"},
                               {"accept-ranges", "bytes"},
                               {"cache-control", "private, max-age=3600"},
                               {"x-content-type-options", "nosniff"},
                               {"content-security-policy", "default-src 'none'"}}));
  EXPECT_TRUE(answer.body == file_.substr(0, 131072));
  EXPECT_TRUE(app().chunks().has_chunk(path_, 0));
  EXPECT_EQ(app().chunks().meta(path_)->total, kTenMebibytes);
  std::size_t whole = 0;
  EXPECT_TRUE(wait_for([&] {
    ranges_asked(&whole);
    return whole == 1;
  }));
  EXPECT_EQ(ranges_asked(), (std::vector<std::string>{"bytes=0-1048575"}));

  // What reached the service: the token (the log keeps only its hash) and the user agent.
  for (const auto& entry : server_->requests("/api/workspaces")) {
    EXPECT_EQ(entry.at("authUser"), "u-ana");
    EXPECT_EQ(entry.at("headers").at("user-agent"), "BraskVelmo-Desktop/0.4.1");
    EXPECT_EQ(entry.at("status"), entry.at("headers").contains("range") ? 206 : 200);
  }
}

TEST_F(MediaService, OpenRangesOfATenMebibyteFile) {
  without_media_dir();
  struct Step {
    std::string range;
    int status;
    std::string content_range;
    std::vector<std::string> asked_so_far;
  } steps[] = {
      // Only chunk 0 is known after the first fetch, so the pass-through answers.
      {"bytes=0-", 206, "bytes 0-4194303/10485760", {"bytes=0-1048575", "bytes=0-4194303"}},
      {"bytes=4194304-",
       206,
       "bytes 4194304-8388607/10485760",
       {"bytes=0-1048575", "bytes=0-4194303", "bytes=4194304-8388607"}},
      {"bytes=10485760-",
       416,
       "bytes */10485760",
       {"bytes=0-1048575", "bytes=0-4194303", "bytes=4194304-8388607"}},
      {"bytes=10000000-10485759",
       206,
       "bytes 10000000-10485759/10485760",
       {"bytes=0-1048575", "bytes=0-4194303", "bytes=4194304-8388607", "bytes=9437184-10485759"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.range);
    SchemeResponse answer = testing::serve(app(), get(path_, step.range));
    EXPECT_EQ(answer.status, step.status);
    const std::string* content_range = nullptr;
    for (const auto& [name, value] : answer.headers)
      if (name == "content-range") content_range = &value;
    ASSERT_NE(content_range, nullptr);
    EXPECT_EQ(*content_range, step.content_range);
    if (step.status == 206) {
      auto range = parse_byte_range(&step.range);
      std::uint64_t last = std::min<std::uint64_t>(range->last_wanted(), kTenMebibytes - 1);
      EXPECT_TRUE(answer.body == file_.substr(range->start, last - range->start + 1));
    } else {
      EXPECT_EQ(answer.headers, (H{{"content-range", step.content_range},
                                   {"x-content-type-options", "nosniff"},
                                   {"content-security-policy", "default-src 'none'"}}));
      EXPECT_TRUE(answer.body.empty());
    }
    EXPECT_EQ(ranges_asked(), step.asked_so_far);
  }
}

TEST_F(MediaService, AnOpenRangeTheChunksGiveUpGoesOutCappedAtFourMebibytes) {
  without_media_dir();
  SchemeResponse answer = testing::serve(app(), get(path_, "bytes=100-"));
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.body.size(), 4'194'304u);
  EXPECT_EQ(ranges_asked(), (std::vector<std::string>{"bytes=0-1048575", "bytes=100-4194403"}));
  testing::serve(app(), get(path_, "bytes=-500"));
  EXPECT_EQ(ranges_asked().back(), "bytes=-500");
}

TEST_F(MediaService, WithoutATokenTheService401PassesThroughAndNothingIsStored) {
  app().set_token(std::nullopt);
  SchemeResponse answer = testing::serve(app(), get(path_));
  EXPECT_EQ(answer.status, 401);
  EXPECT_NE(answer.body.find("\"message\""), std::string::npos);
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin));
  auto log = server_->requests("/api/workspaces");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].at("headers").contains("authorization"));
}

TEST_F(MediaService, AWholeFileIsStoredThenServedFromDiskUntilCleared) {
  SchemeResponse first = testing::serve(app(), get(path_));
  EXPECT_EQ(first.status, 200);
  EXPECT_TRUE(first.body == file_);
  SchemeResponse again = testing::serve(app(), get(path_, "bytes=0-99"));
  EXPECT_EQ(again.status, 206);
  EXPECT_EQ(again.headers.at(2).second, "private, max-age=31536000, immutable");
  EXPECT_EQ(server_->requests("/api/workspaces").size(), 1u);

  EXPECT_TRUE(velmo::testing::run(media_cache_clear(app(), Invocation{})).value.is_null());
  EXPECT_EQ(testing::serve(app(), get(path_)).status, 200);
  EXPECT_EQ(server_->requests("/api/workspaces").size(), 2u);
}

TEST_F(MediaService, ARangeAnswerBringsTheWholeFileToDisk) {
  EXPECT_EQ(testing::serve(app(), get(path_, "bytes=0-99")).status, 206);
  const fs::path bin = media_cache_paths(app(), path_)->bin;
  ASSERT_TRUE(wait_for([&] { return app().inflight().size() == 0 && fs::exists(bin); }));
  EXPECT_EQ(fs::file_size(bin), kTenMebibytes);
  server_->clear_requests();
  SchemeResponse answer = testing::serve(app(), get(path_, "bytes=5000000-5000099"));
  EXPECT_EQ(answer.status, 206);
  EXPECT_TRUE(answer.body == file_.substr(5'000'000, 100));
  EXPECT_TRUE(server_->requests("/api/workspaces").empty());
}

TEST_F(MediaService, AnAnswerThatBreaksOffIsAFailureNeverAShorterSuccess) {
  server_->add_fault({{"path", "/api" + path_}, {"status", 503}, {"breakAfter", 0}, {"times", 1}});
  server_->add_fault({{"path", "/api" + path_}, {"times", 1}, {"breakAfter", 10}});
  // A 503 whose body breaks off at once streams its head and then fails (0);
  // a 200 held back for the disk that breaks off after 10 bytes is a 502.
  EXPECT_EQ(testing::serve(app(), get(path_)).status, 0);
  SchemeResponse broken = testing::serve(app(), get(path_));
  EXPECT_EQ(broken.status, 502);
  EXPECT_TRUE(broken.body.empty());
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin));
}

TEST_F(MediaService, ARangeCutOnEveryTryBreaksOff) {
  without_media_dir();
  // The chunk fetch and the pass-through after it both break off: the
  // streamed answer fails after its first bytes instead of ending short.
  server_->add_fault({{"path", "/api" + path_}, {"times", 2}, {"breakAfter", 10}});
  SchemeResponse answer = testing::serve(app(), get(path_, "bytes=0-99"));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(app().chunks().chunk_count(), 0u);
}

TEST_F(MediaService, ABodyWithoutItsLengthIsNeverStoredAsTheWholeFile) {
  // Close-delimited and cut at 3 MB: it looks complete, but nothing says so.
  server_->add_fault(
      {{"path", "/api" + path_}, {"noContentLength", true}, {"breakAfter", 3 << 20}, {"times", 1}});
  velmo::testing::run(prefetch_media(app(), path_));
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin)) << "the background download";
  server_->add_fault(
      {{"path", "/api" + path_}, {"noContentLength", true}, {"breakAfter", 3 << 20}, {"times", 1}});
  testing::serve(app(), get(path_));
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin)) << "the pass-through";

  // A whole answer is still kept.
  velmo::testing::run(prefetch_media(app(), path_));
  EXPECT_EQ(fs::file_size(media_cache_paths(app(), path_)->bin), kTenMebibytes);
  EXPECT_EQ(testing::serve(app(), get(path_, "bytes=3145728-")).status, 206);
}

TEST_F(MediaService, AStalledServiceBreaksTheAnswerOff) {
  ::setenv("VELMO_TEST_STALL_MS", "1000", 1);
  // A whole file held back for the disk is a 502; a streamed range breaks off.
  server_->add_fault({{"path", "/api" + path_}, {"stallAfter", 10}, {"times", 1}});
  EXPECT_EQ(testing::serve(app(), get(path_)).status, 502);
  without_media_dir();
  server_->add_fault({{"path", "/api" + path_}, {"stallAfter", 10}});
  EXPECT_EQ(testing::serve(app(), get(path_, "bytes=0-99")).status, 0);
  ::unsetenv("VELMO_TEST_STALL_MS");
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin));
}

// A service that sends a byte now and then is never silent for long, yet
// holds a request no longer than a silent one: below the lowest rate the
// answer breaks off.
TEST_F(MediaService, AServiceThatTricklesItsAnswerIsCutOff) {
  ASSERT_TRUE(media_client().settings().lowest_rate);
  const std::string path = server_->upload(token_, "trickled.png", testing::patterned_bytes(40));
  server_->add_fault({{"path", "/api" + path}, {"bytesPerSecond", 1}, {"times", 2}});
  ::setenv("VELMO_TEST_RATE_WINDOW_MS", "1000", 1);
  // A whole file held back for the disk is a 502; a streamed range breaks off.
  const int whole = testing::serve(app(), get(path)).status;
  const int range = testing::serve(app(), get(path, std::string("bytes=-10"))).status;
  ::unsetenv("VELMO_TEST_RATE_WINDOW_MS");
  EXPECT_EQ(whole, 502);
  EXPECT_EQ(range, 0);
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path)->bin));
}

TEST_F(MediaService, ATokenChangeEmptiesBothCaches) {
  auto cached = [&] {
    return fs::exists(media_cache_paths(app(), path_)->bin) || app().chunks().chunk_count() > 0;
  };
  struct Case {
    const char* how;
    std::function<void()> change;
  } cases[] = {
      {"signing out", [&] { velmo::testing::call(app(), "auth_sign_out"); }},
      {"a new sign-in",
       [&] {
         velmo::testing::run(
             write_credential(app(), CREDENTIAL_TARGET, server_->sign_in("eli@velmo.test")));
       }},
      {"a session the service forgot",
       [&] {
         app().set_token("not-a-session");
         velmo::testing::call(app(), "auth_session");
       }},
      {"the page forgetting it", [&] { velmo::testing::call(app(), "forget_session"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Signing out ends the session at the service: each case signs in anew.
    app().set_token(server_->sign_in("ana@velmo.test"));
    testing::serve(app(), get(path_, "bytes=0-99"));
    ASSERT_EQ(testing::serve(app(), get(path_)).status, 200);
    ASSERT_TRUE(fs::exists(media_cache_paths(app(), path_)->bin));
    ASSERT_TRUE(wait_for([&] { return app().inflight().size() == 0; }));
    c.change();
    EXPECT_FALSE(cached());
  }
}

// The token is forgotten while a fetch reads it: the fetch goes out with
// the old account's token, and what it brings belongs to the old account,
// whose caches are gone.
TEST_F(MediaService, AFetchThatReadTheOldTokenFillsNoCacheOfTheNewAccount) {
  struct Case {
    const char* what;
    std::function<void()> fetch;
  } cases[] = {
      {"a whole file", [&] { testing::serve(app(), get(path_)); }},
      {"a range", [&] { testing::serve(app(), get(path_, "bytes=0-99")); }},
      {"a background download", [&] { velmo::testing::run(prefetch_media(app(), path_)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    velmo::testing::run(media_cache_clear(app(), Invocation{}));
    app().reset_media_state();
    app().set_token(token_);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading{false};
    app().before_each_read([&reading, released] {
      reading = true;
      released.wait();
    });
    std::thread fetch(c.fetch);
    EXPECT_TRUE(wait_for([&] { return reading.load(); }));
    // The account changes now; the token goes once the read is over.
    EXPECT_TRUE(velmo::testing::call(app(), "forget_session").ok);
    release.set_value();
    fetch.join();
    app().before_each_read(nullptr);
    ASSERT_TRUE(wait_for([&] { return app().inflight().size() == 0; }));
    EXPECT_FALSE(velmo::testing::run(read_token(app())));
    EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin));
    EXPECT_EQ(app().chunks().chunk_count(), 0u);
    EXPECT_FALSE(app().chunks().meta(path_));
  }
}

// A service whose answer runs past its length leaves bytes on the
// connection that look like an answer; the next request on it, for another
// file, must never take them for its own, nor store them.
TEST_F(MediaService, BytesPastAnAnswersLengthNeverPassForTheNextAnswer) {
  OwnStandIn own;
  use(own);
  const std::string& first_path = own.first_path;
  const std::string other = testing::patterned_bytes(7000).substr(1000);
  const std::string other_path = own.server.upload(own.token, "other.png", other);
  struct Case {
    const char* what;
    std::optional<std::string> range;
    std::string overrun;
    int status;
    std::string body;
  } cases[] = {
      {"a whole file", std::nullopt,
       "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 8\r\n\r\nPOISONED", 200,
       other},
      {"a range", "bytes=0-99",
       "HTTP/1.1 206 Partial Content\r\nContent-Type: image/png\r\n"
       "Content-Range: bytes 0-7/8\r\nContent-Length: 8\r\n\r\nPOISONED",
       206, other.substr(0, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    velmo::testing::run(media_cache_clear(app(), Invocation{}));
    app().reset_media_state();
    own.server.clear_requests();
    own.server.add_fault({{"path", "/api" + first_path}, {"overrun", c.overrun}, {"times", 1}});
    SchemeResponse answer = testing::serve(app(), get(first_path));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body == own.first);
    // Logged once the extra bytes are out.
    ASSERT_TRUE(wait_for([&] { return own.server.requests("/api" + first_path).size() == 1; }));

    SchemeResponse next = testing::serve(app(), get(other_path, c.range));
    EXPECT_EQ(next.status, c.status);
    EXPECT_TRUE(next.body == c.body) << next.body.substr(0, 20);
    ASSERT_TRUE(wait_for([&] { return app().inflight().size() == 0; }));
    if (auto meta = app().chunks().meta(other_path)) EXPECT_EQ(meta->total, other.size());
    if (auto hit = velmo::testing::run(media_cache_lookup(app(), other_path)))
      EXPECT_TRUE(testing::cached_bytes(*hit) == other);
  }
}

// Bytes past an answer's length may arrive after the next request has gone
// out on the same connection (here 50 ms after the body, the next request
// at once): they would pass for its answer. The next picture is always its
// own, served and stored as such.
TEST_F(MediaService, AnAnswerPlantedBeforeTheNextRequestsOwnIsNeverKept) {
  OwnStandIn own;
  use(own);
  const std::string& first_path = own.first_path;
  const std::string planted =
      "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 8\r\n\r\nPOISONED";
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    const std::string other = testing::patterned_bytes(150'012).substr(trial);
    const std::string other_path = own.server.upload(own.token, "other.png", other);
    own.server.add_fault({{"path", "/api" + first_path}, {"overrun", planted}, {"times", 1}});
    app().reset_media_state();
    SchemeResponse answer = testing::serve(app(), get(first_path));
    EXPECT_EQ(answer.status, 200);
    SchemeResponse next = testing::serve(app(), get(other_path));
    EXPECT_EQ(next.status, 200);
    EXPECT_TRUE(next.body == other) << next.body.substr(0, 20);
    auto hit = velmo::testing::run(media_cache_lookup(app(), other_path));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(testing::cached_bytes(*hit) == other) << hit->total << " bytes stored";
    velmo::testing::run(media_cache_clear(app(), Invocation{}));
  }
}

// What the service answers is kept only as the file's own bytes: the span
// that was asked for, of the size the file is known to have.
TEST_F(MediaService, AnAnswerThatIsNotTheFileIsNeverKept) {
  const std::string bytes = testing::patterned_bytes(6000);
  const std::string path = server_->upload(token_, "sized.png", bytes);
  // Its size, known from a range; the disk copy goes again.
  ASSERT_EQ(testing::serve(app(), get(path, "bytes=0-99")).status, 206);
  ASSERT_TRUE(wait_for([&] { return app().inflight().size() == 0; }));
  velmo::testing::run(media_cache_clear(app(), Invocation{}));
  server_->add_fault(
      {{"path", "/api" + path}, {"status", 200}, {"body", "POISONED"}, {"times", 1}});
  SchemeResponse shorter = testing::serve(app(), get(path));
  EXPECT_EQ(shorter.body, "POISONED") << "passed on as the service said";
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path)->bin));

  struct Case {
    const char* what;
    std::string content_range;
    bool size_known;
  } cases[] = {
      {"another span than the one asked", "bytes 0-7/6000", false},
      {"another size than the file's", "bytes 0-7/8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app().reset_media_state();
    if (c.size_known) app().chunks().insert(path, 0, {6000, "image/png"}, "");
    server_->add_fault({{"path", "/api" + path},
                        {"status", 206},
                        {"body", "POISONED"},
                        {"headers", {{"Content-Range", c.content_range}}},
                        {"times", 1}});
    SchemeResponse answer = testing::serve(app(), get(path, "bytes=0-99"));
    EXPECT_EQ(answer.status, 206);
    EXPECT_TRUE(answer.body == bytes.substr(0, 100));
    EXPECT_FALSE(app().chunks().has_chunk(path, 0));
  }
}

TEST_F(MediaService, ConcurrentRequestsForOneFileShareOneFetch) {
  std::vector<std::thread> requests;
  std::vector<SchemeResponse> answers(20);
  for (auto& answer : answers)
    requests.emplace_back([&] { answer = testing::serve(app(), get(path_)); });
  for (auto& t : requests) t.join();
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body == file_);
  }
  EXPECT_EQ(server_->requests("/api/workspaces").size(), 1u) << "each request fetched the file";
}

TEST_F(MediaService, ADownloadInFlightWhenTheTokenGoesKeepsNothing) {
  app().set_token(server_->sign_in("ana@velmo.test"));
  // The body comes over seconds, so that it is still coming when the token goes.
  server_->add_fault({{"path", "/api" + path_}, {"bytesPerSecond", 4 << 20}, {"times", 1}});
  std::atomic<bool> ended{false};
  std::thread download([&] {
    velmo::testing::run(prefetch_media(app(), path_));
    ended = true;
  });
  // The stand-in logs a request as it starts the answer.
  const bool answering = wait_for([&] { return !server_->requests("/api" + path_).empty(); });
  // Forgotten here only: the service still answers the download in flight.
  velmo::testing::call(app(), "forget_session");
  const bool in_flight = !ended;
  download.join();
  ASSERT_TRUE(answering);
  ASSERT_TRUE(in_flight) << "the download ended before the token went";
  EXPECT_FALSE(fs::exists(media_cache_paths(app(), path_)->bin));
}

TEST_F(MediaService, AServiceThatNeverAnswersGives502AfterTheTimeLimit) {
  // Only the wait for the head is cut short here; the limits themselves are the client's.
  HttpSettings settings = media_client().settings();
  settings.total_limit = std::chrono::milliseconds(300);
  HttpClient quick(std::move(settings));
  server_->add_fault({{"path", "/api" + path_}, {"noAnswer", true}, {"times", 1}});
  HttpExchange exchange("GET", server_->api_base() + path_);
  quick.perform(exchange);
  EXPECT_FALSE(exchange.head());
}

// Reads a streamed answer as the web view would, comparing it piece by piece
// with what it must be, so that nothing here holds a large body either.
bool body_is(SchemeResponse& answer, std::string_view expected) {
  if (!answer.stream) return answer.body == expected;
  std::shared_ptr<BodyStream> stream = std::move(answer.stream);
  std::string piece(256 << 10, '\0');
  std::size_t at = 0;
  for (;;) {
    BodyRead got = velmo::testing::run(read_body(*stream, piece.data(), piece.size()));
    if (got.status == BodyStream::Status::failed) return false;
    if (got.status == BodyStream::Status::end) return at == expected.size();
    if (expected.substr(at, got.size) != std::string_view(piece.data(), got.size)) return false;
    at += got.size;
  }
}

// Every kind of media request, many at once, within one bound: whole files
// past the disk cache's limit and closed, open and unusable ranges, from the
// service and from disk. What serving holds is reserved from the budget, and
// no answer holds its body whole beyond a range answer from memory.
TEST_F(MediaService, EveryKindOfRequestStaysWithinOneBound) {
  auto budget = std::make_shared<MediaBudget>(10 << 20);
  app().state().manage(budget);
  server_->control("POST", "/_control/uploads", {{"partThreshold", 600'000'000}});
  const std::string big = testing::patterned_bytes(CACHE_FILE_MAX + (8 << 20));
  const std::string big_path = server_->upload(token_, "big.mp4", big);
  const std::string cached = testing::patterned_bytes(39 << 20);
  const std::string cached_path = server_->upload(token_, "cached.mp4", cached);
  ASSERT_EQ(testing::serve(app(), get(cached_path)).status, 200);
  ASSERT_TRUE(fs::exists(media_cache_paths(app(), cached_path)->bin));
  const std::string last_big = std::to_string(big.size() - 1);

  struct Case {
    std::string what, path;
    std::optional<std::string> range;
    int status;
    std::string_view body;
  } cases[] = {
      {"whole, past the disk cache's limit", big_path, std::nullopt, 200, big},
      {"a closed range over all of it", big_path, "bytes=0-" + last_big, 206, big},
      {"an open range", big_path, "bytes=1000-", 206,
       std::string_view(big).substr(1000, OPEN_RANGE_SPAN)},
      {"an unusable range", big_path, "items=0-", 200, big},
      {"whole from disk", cached_path, std::nullopt, 200, cached},
      {"an unusable range from disk", cached_path, "items=0-", 200, cached},
      {"a range over all of a file on disk", cached_path, "bytes=0-99999999", 206, cached},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::thread> requests;
    std::atomic<int> right{0};
    std::atomic<std::size_t> held_whole{0};
    for (int i = 0; i < 6; ++i)
      requests.emplace_back([&] {
        SchemeResponse answer = velmo::testing::run(serve_media(app(), get(c.path, c.range)));
        for (std::size_t seen = held_whole;
             seen < answer.body.size() &&
             !held_whole.compare_exchange_weak(seen, answer.body.size());) {
        }
        if (answer.status == c.status && body_is(answer, c.body)) ++right;
      });
    for (auto& t : requests) t.join();
    EXPECT_EQ(right, 6);
    EXPECT_LE(held_whole, OPEN_RANGE_SPAN);
  }
  EXPECT_LE(budget->peak(), budget->capacity());
  EXPECT_TRUE(wait_for([&] { return budget->in_use() == 0; }));
  EXPECT_EQ(budget->waiting(), 0u);
}

// A slow service makes pictures slow, never failed: the time limit is the
// exchange's, as time without progress, and waiting for a turn is none of it.
TEST_F(MediaService, RequestsThatWaitTheirTurnBehindASlowServiceAllLoad) {
  EXPECT_FALSE(media_client().settings().total_limit);
  // One stream at a time, each answer 700 ms late, and a stall limit of 1 s:
  // the last request waits far longer than the limit before its turn.
  app().state().manage(std::make_shared<MediaBudget>(PIPE_RESERVED));
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 4; ++i) {
    std::string bytes = testing::patterned_bytes(1000 + i);
    std::string path = server_->upload(token_, "slow" + std::to_string(i) + ".png", bytes);
    files.emplace_back(std::move(path), std::move(bytes));
  }
  server_->clear_requests();
  server_->add_fault({{"path", "/api/workspaces/*"}, {"delayMs", 700}});
  ::setenv("VELMO_TEST_STALL_MS", "1000", 1);
  std::vector<std::thread> requests;
  std::vector<SchemeResponse> answers(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    requests.emplace_back([&, i] { answers[i] = testing::serve(app(), get(files[i].first)); });
  for (auto& t : requests) t.join();
  ::unsetenv("VELMO_TEST_STALL_MS");
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(answers[i].status, 200) << i;
    EXPECT_TRUE(answers[i].body == files[i].second) << i;
  }
  EXPECT_EQ(server_->requests("/api/workspaces").size(), files.size());
}

// A request the web view let go of while it waited for its turn leaves the
// queue at once: the service never hears of it.
TEST_F(MediaService, AQueuedRequestWhosePageHasGoneLeavesTheQueueAtOnce) {
  auto budget = std::make_shared<MediaBudget>(PIPE_RESERVED);
  app().state().manage(budget);
  auto& turns = app().state().get<MediaFileTurns>();
  struct Case {
    const char* queue;
    std::function<std::size_t()> waiting;
    std::function<std::shared_ptr<void>()> occupy;
  } cases[] = {
      {"the memory budget", [&] { return budget->waiting(); },
       [&]() -> std::shared_ptr<void> {
         return velmo::testing::run(budget->reserve(PIPE_RESERVED));
       }},
      {"the file's turn", [&] { return turns.waiting(); },
       [&]() -> std::shared_ptr<void> { return velmo::testing::run(turns.enter(path_)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    server_->clear_requests();
    std::shared_ptr<void> occupied = c.occupy();
    SchemeRequest request = get(path_);
    std::shared_ptr<RequestLife> life = request.life;
    auto answer = std::async(std::launch::async, [&, request] {
      return velmo::testing::run(serve_media(app(), request));
    });
    ASSERT_TRUE(wait_for([&] { return c.waiting() == 1; }));
    life->let_go();
    const bool answered = wait_for(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const std::size_t still_waiting = c.waiting();
    // Let go of before any assertion, so a request still queued ends too.
    occupied.reset();
    ASSERT_TRUE(answered);
    // Answered while what it waited for was still taken.
    EXPECT_EQ(still_waiting, 0u);
    EXPECT_FALSE(answer.get().stream);
    EXPECT_TRUE(server_->requests("/api/workspaces").empty());
  }
  EXPECT_EQ(budget->in_use(), 0u);
}

// The sockets this process has open.
std::size_t open_sockets() {
  std::size_t count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(entry.path(), link_ec);
    if (!link_ec && target.string().rfind("socket:", 0) == 0) ++count;
  }
  return count;
}

// The descriptors this process has open.
std::size_t open_descriptors() {
  std::error_code ec;
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd", ec), fs::directory_iterator()));
}

// serve_media with its whole body read as the web view reads it: the status
// and the body, or 0 when the body broke off.
Task<std::pair<int, std::string>> serve_and_read(App& app, SchemeRequest request) {
  SchemeResponse answer = co_await serve_media(app, std::move(request));
  std::string body = std::move(answer.body);
  if (answer.stream) {
    std::string piece(64 << 10, '\0');
    for (;;) {
      BodyRead got = co_await read_body(*answer.stream, piece.data(), piece.size());
      if (got.status == BodyStream::Status::end) break;
      if (got.status == BodyStream::Status::failed) co_return std::pair{0, std::string()};
      body.append(piece, 0, got.size);
    }
  }
  co_return std::pair{answer.status, std::move(body)};
}

// Far more requests than are served at once, every one waiting: those in
// line hold no descriptor, those served a few each.
TEST_F(MediaService, ABurstHoldsDescriptorsOnlyForTheRequestsServed) {
  constexpr std::size_t kServed = 4, kRequests = 300;
  auto admission = std::make_shared<MediaAdmission>(kServed);
  app().state().manage(admission);
  auto budget = std::make_shared<MediaBudget>();
  app().state().manage(budget);
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 20; ++i) {
    std::string bytes = testing::patterned_bytes(20'000 + i);
    std::string path = server_->upload(token_, "held" + std::to_string(i) + ".png", bytes);
    ASSERT_EQ(testing::serve(app(), get(path)).status, 200);
    files.emplace_back(std::move(path), std::move(bytes));
  }
  const std::size_t before = open_descriptors();
  // Every request waits: for its place, or for memory none can have yet.
  auto occupied = velmo::testing::run(budget->reserve(budget->capacity()));
  std::vector<std::future<std::pair<int, std::string>>> answers;
  for (std::size_t i = 0; i < kRequests; ++i)
    answers.push_back(boost::asio::co_spawn(Runtime::get().executor(),
                                            serve_and_read(app(), get(files[i % 20].first)),
                                            boost::asio::use_future));
  const bool all_wait =
      wait_for([&] { return admission->waiting() + budget->waiting() == kRequests; });
  const std::size_t waiting = open_descriptors();
  occupied.reset();
  ASSERT_TRUE(all_wait);
  for (std::size_t i = 0; i < kRequests; ++i) {
    auto [status, body] = answers[i].get();
    EXPECT_EQ(status, 200) << i;
    EXPECT_TRUE(body == files[i % 20].second) << i;
  }
  // A file or two each for those served; nothing for the rest.
  EXPECT_LE(waiting, before + 2 * kServed);
}

// A burst of requests opens a connection each; once it is over, no more
// than a few stay open for the next requests.
TEST_F(MediaService, ABurstOfRequestsLeavesOnlyAFewConnectionsOpen) {
  constexpr int kBurst = 40;
  std::vector<std::string> paths;
  for (int i = 0; i < kBurst; ++i)
    paths.push_back(server_->upload(token_, "burst" + std::to_string(i) + ".png",
                                    testing::patterned_bytes(100 + i)));
  // The client's own sockets are there from its first request on.
  ASSERT_EQ(testing::serve(app(), get(path_, std::string("bytes=-10"))).status, 206);
  const std::size_t before = open_sockets();
  // Held back, so that every request is in flight at once.
  server_->add_fault({{"path", "/api/workspaces/*"}, {"delayMs", 500}});
  std::vector<std::thread> requests;
  std::atomic<int> loaded{0};
  for (const auto& path : paths)
    requests.emplace_back([&, path] {
      if (testing::serve(app(), get(path)).status == 200) ++loaded;
    });
  for (auto& t : requests) t.join();
  EXPECT_EQ(loaded, kBurst);
  EXPECT_LE(open_sockets(), before + HTTP_IDLE_CONNECTIONS_MAX);
}

// Only a whole file waits for its turn: a range of the file from the
// service goes at once while another request fetches the file.
TEST_F(MediaService, ARangeFromTheServiceNeverWaitsForTheFilesTurn) {
  auto turn = velmo::testing::run(app().state().get<MediaFileTurns>().enter(path_));
  // A suffix range skips the chunk store and goes to the service as it came.
  auto answer = std::async(std::launch::async, [&] {
    return testing::serve(app(), get(path_, std::string("bytes=-500")));
  });
  const bool answered = wait_for(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  turn.reset();
  ASSERT_TRUE(answered);
  SchemeResponse got = answer.get();
  EXPECT_EQ(got.status, 206);
  EXPECT_TRUE(got.body == file_.substr(file_.size() - 500));
}

}  // namespace
}  // namespace velmo
