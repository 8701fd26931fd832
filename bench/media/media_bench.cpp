// Ratios of the media scheme's paths against plain ways of getting the same
// bytes, each pair measured in alternating rounds in this one run:
//   1. a disk hit of a 4 MiB range  vs  reading those bytes from the file;
//   2. a pass-through of a 20 MiB file  vs  fetching it from the stand-in with curl;
//   3. a chunk-store hit  vs  a pass-through of the same range.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "commands/media/account_media.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/scheme.hpp"
#include "commands/media/serving_memory.hpp"
#include "tests/media/support/devserver.hpp"
#include "tests/media/support/media_dir_fixture.hpp"

namespace fs = std::filesystem;
using namespace velmo;

namespace {

constexpr int kRounds = 15;
// What the bench's reader asks a body for at a time.
constexpr std::size_t kPiece = 100'000;

double elapsed_ms(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

// Runs the two sides in turns (which goes first alternates too, so a busy
// moment of a shared machine falls on both), after a few rounds unmeasured;
// prints the median times and the median of the rounds' ratios with its
// spread (quartiles, then the extremes).
void compare(const char* what, const std::function<void()>& ours, const char* against,
             const std::function<void()>& theirs, int rounds = kRounds) {
  for (int i = 0; i < 3; ++i) ours(), theirs();
  std::vector<double> mine, plain, ratios;
  for (int i = 0; i < rounds; ++i) {
    double a, b;
    if (i % 2 == 0) {
      a = elapsed_ms(ours);
      b = elapsed_ms(theirs);
    } else {
      b = elapsed_ms(theirs);
      a = elapsed_ms(ours);
    }
    mine.push_back(a);
    plain.push_back(b);
    ratios.push_back(a / b);
  }
  std::printf(
      "%-40s %8.2f ms | %-34s %8.2f ms | ratio median %.2f (quartiles %.2f-%.2f, range "
      "%.2f-%.2f, %d rounds)\n",
      what, quantile(mine, 0.5), against, quantile(plain, 0.5), quantile(ratios, 0.5),
      quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0.0), quantile(ratios, 1.0),
      rounds);
}

SchemeRequest get(const std::string& path, std::optional<std::string> range = std::nullopt) {
  SchemeRequest request;
  request.method = "GET";
  request.path = path;
  if (range) request.headers["range"] = *range;
  return request;
}

size_t count_bytes(char*, size_t size, size_t n, void* total) {
  *static_cast<size_t*>(total) += size * n;
  return size * n;
}

size_t curl_fetch(const std::string& url, const std::string& token) {
  size_t total = 0;
  CURL* c = curl_easy_init();
  std::string auth = "Authorization: Bearer " + token;
  curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, count_bytes);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &total);
  curl_easy_perform(c);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return total;
}

// Reads a streamed answer's body as the web view does: each read straight
// from the stream into one buffer that is used again, on this thread when
// the bytes are there, else once they come. Answers how many bytes came, or
// nullopt when the body broke off. (Gathering the body into a growing string
// would measure the allocator, not the scheme.)
std::optional<std::size_t> drain(BodyStream& stream, std::string& buffer) {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t total = 0;
  for (;;) {
    std::optional<BodyRead> got;
    stream.read(buffer.data(), buffer.size(), [&](BodyStream::Status status, std::size_t n) {
      std::lock_guard lock(mutex);
      got = BodyRead{status, n};
      changed.notify_one();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return got.has_value(); });
    if (got->status == BodyStream::Status::end) return total;
    if (got->status == BodyStream::Status::failed) return std::nullopt;
    total += got->size;
  }
}

// serve_media with its body read by `drain`: the status and how many bytes came.
std::pair<int, std::size_t> serve_drained(App& app, SchemeRequest request, std::string& buffer) {
  SchemeResponse response = velmo::testing::run(serve_media(app, std::move(request)));
  if (!response.stream) return {response.status, response.body.size()};
  auto size = drain(*response.stream, buffer);
  return {size ? response.status : 0, size.value_or(0)};
}

void wait_for_downloads(velmo::testing::MediaTestApp& app) {
  while (app.inflight().size() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int main() {
  if (!velmo::testing::Devserver::available()) {
    std::fprintf(stderr, "media_bench: the service stand-in is not built\n");
    return 1;
  }
  velmo::testing::MediaTestApp& app = *new velmo::testing::MediaTestApp();
  const fs::path root =
      fs::temp_directory_path() / ("velmo-media-bench-" + std::to_string(getpid()));
  fs::remove_all(root);

  // 1. Disk hit of a 4 MiB range against reading the bytes straight from the file.
  {
    app.state().get<MediaDir>().set(root / "media");
    const std::string path = "/workspaces/w/chat/messages/bench-disk/file";
    velmo::testing::run(media_cache_store(app, path, velmo::testing::patterned_bytes(5'000'000),
                                          "video/mp4", media_account_epoch(app)));
    const fs::path bin = media_cache_paths(app, path)->bin;
    // Each side reads into a buffer of its own, allocated once.
    std::string piece(kPiece, '\0');
    std::string bytes(4'194'304, '\0');
    compare(
        "disk hit, 4 MiB range (bvfile)",
        [&] {
          auto [status, size] = serve_drained(app, get(path, "bytes=0-"), piece);
          if (status != 206 || size != 4'194'304) std::abort();
        },
        "read the same bytes from the file",
        [&] {
          std::ifstream in(bin, std::ios::binary);
          in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
          if (in.gcount() != 4'194'304) std::abort();
        },
        201);
    // Where the disk hit's time goes: the answer (admission, look-up, the
    // budget) against reading its body.
    std::vector<double> head, body;
    for (int i = 0; i < 201; ++i) {
      SchemeResponse response;
      head.push_back(elapsed_ms(
          [&] { response = velmo::testing::run(serve_media(app, get(path, "bytes=0-"))); }));
      body.push_back(elapsed_ms([&] {
        if (!response.stream || drain(*response.stream, piece) != 4'194'304u) std::abort();
      }));
    }
    std::printf("%-40s %8.2f ms | %-34s %8.2f ms\n", "  of which the answer", quantile(head, 0.5),
                "and reading its body", quantile(body, 0.5));
    app.state().manage(std::make_shared<MediaDir>());
  }

  velmo::testing::Devserver server;
  server.control("POST", "/_control/uploads", {{"partThreshold", 600'000'000}});
  const std::string token = server.sign_in("ana@velmo.test");
  app.set_token(token);
  app.use_service(server.api_base());

  // 2. Pass-through of a 20 MiB file (no media folder, so nothing is stored) against curl,
  //    each side counting the bytes as they come.
  {
    std::string piece(kPiece, '\0');
    const std::string path =
        server.upload(token, "big.mp4", velmo::testing::patterned_bytes(20 << 20));
    compare(
        "pass-through, 20 MiB file (bvfile)",
        [&] {
          auto [status, size] = serve_drained(app, get(path), piece);
          if (status != 200 || size != (20u << 20)) std::abort();
        },
        "curl from the stand-in",
        [&] {
          if (curl_fetch(server.api_base() + path, token) != (20u << 20)) std::abort();
        });
  }

  // 3. A chunk-store hit against a pass-through of the same range. The file is
  //    over 40 MiB, so no background download runs alongside.
  {
    const std::string path =
        server.upload(token, "huge.mp4", velmo::testing::patterned_bytes(48 << 20));
    const std::string range = "bytes=1048576-2097151";
    velmo::testing::run(serve_media(app, get(path, range)));
    wait_for_downloads(app);
    compare(
        "chunk-store hit, 1 MiB range (bvfile)",
        [&] {
          auto r = velmo::testing::serve(app, get(path, range));
          if (r.status != 206 || r.body.size() != (1u << 20)) std::abort();
        },
        "pass-through of the same range",
        [&] {
          auto r = velmo::testing::run(serve_upstream(app, path, {{"range", range}}));
          if (!velmo::testing::take_body(r) || r.status != 206 || r.body.size() != (1u << 20))
            std::abort();
        },
        31);
  }

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
