// The update commands and the release host: waiting for the host holds no
// thread that other work needs, and a package's bytes are kept off the
// network thread that every exchange of the program shares.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "commands/updates/feed_client.hpp"
#include "framework/http_client.hpp"
#include "framework/runtime.hpp"
#include "support/test_server.hpp"
#include "support/update_rig.hpp"
#include "tests/auth/support/loopback_server.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::updates::testing {
namespace {

using transfer::testing::TestServer;
using FeedClient = UpdateRig;

bool ready(const std::future<Reply>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Four checks and a change log against a release host that has not
// answered yet: file work (a download's writes, say) still runs at once.
TEST_F(FeedClient, WaitingForTheReleaseHostHoldsNoWorker) {
  TestServer feed;
  feed.hold();
  settings->release_dir = feed.url("/releases/velmo/dev/");
  settings->changelog_limit = settings->manifest_limit;
  std::vector<std::future<Reply>> waiting;
  for (int i = 0; i < 4; ++i)
    waiting.push_back(std::async(std::launch::async, [this] { return check(); }));
  waiting.push_back(std::async(std::launch::async, [this] { return changelog(); }));
  feed.wait_for_connections(5);

  auto file_work = [] { return true; };
  EXPECT_TRUE(velmo::testing::run(on_blocking_pool(file_work)));
  for (auto& w : waiting) EXPECT_FALSE(ready(w)) << "a command ended before the file work ran";

  feed.release();
  for (auto& w : waiting) EXPECT_FALSE(w.get().ok);
}

// A disk that is slow to take the package's bytes holds up this download
// alone: another exchange completes while a piece waits to be kept.
TEST_F(FeedClient, APackagesBytesAreKeptOffTheNetworkThread) {
  TestServer server;
  server.answer_with([](const transfer::testing::SeenRequest& r) {
    transfer::testing::Answer a;
    a.body = r.target == "/package" ? std::string(2 << 20, 'p') : "other";
    return a;
  });
  std::promise<void> entered, other_done;
  std::shared_future<void> other = other_done.get_future().share();
  bool saw_other_done = false;
  bool first = true;
  std::function<bool(std::string_view)> keep = [&](std::string_view) {
    if (first) {
      first = false;
      entered.set_value();
      saw_other_done = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    return true;
  };
  FeedRequest how;
  const std::string url = server.url("/package");
  std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress =
      [](std::uint64_t, std::optional<std::uint64_t>) {};
  auto downloading = std::async(std::launch::async, [&] {
    return velmo::testing::run(download_package(url, how, keep, progress));
  });
  entered.get_future().wait();
  HttpExchange exchange("GET", server.url("/other"));
  HttpClient(HttpSettings{}).perform(exchange);
  other_done.set_value();
  PackageDownload done = downloading.get();
  EXPECT_EQ(done.end, PackageDownload::End::complete);
  EXPECT_EQ(done.got, 2u << 20);
  EXPECT_EQ(exchange.body(), "other");
  EXPECT_TRUE(saw_other_done) << "the other exchange waited for the package's disk";
}

// Without a length, every progress report brings bytes, however the body's
// pieces come and whether or not the disk keeps up: the body's end, and an
// empty body, are no piece of their own.
TEST(PackageProgress, WithoutALengthEachReportBringsBytes) {
  struct Case {
    const char* what;
    std::size_t size;
    bool slow_disk;
  } cases[] = {
      {"an empty body", 0, false},
      {"a body of many pieces", 9 << 20, false},
      {"a body of many pieces to a slow disk", 9 << 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A release host that ends the body by closing the connection.
    velmo::testing::LoopbackServer host([&c](const velmo::testing::SeenRequest&) {
      return velmo::testing::ScriptedAnswer{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                                            std::string(c.size, 'p')};
    });
    std::function<bool(std::string_view)> keep = [&c](std::string_view) {
      if (c.slow_disk) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return true;
    };
    std::vector<std::uint64_t> reports;
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress =
        [&](std::uint64_t got, std::optional<std::uint64_t> total) {
          EXPECT_EQ(total, std::nullopt);
          reports.push_back(got);
        };
    PackageDownload done = velmo::testing::run(
        download_package(host.origin() + "/package", FeedRequest{}, keep, progress));
    EXPECT_EQ(done.end, PackageDownload::End::complete);
    EXPECT_EQ(done.got, c.size);
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_GT(reports[i], last) << "report " << i + 1 << " of " << reports.size();
      last = reports[i];
    }
    EXPECT_EQ(last, c.size);
  }
}

}  // namespace
}  // namespace velmo::updates::testing
