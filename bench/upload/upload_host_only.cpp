// The same share as the page's upload queue makes, through the host's
// commands alone: create, the bytes (one stream in 4 MiB slices, or the
// presigned parts four at a time), complete. The upload benchmark compares
// the queue in the real program against it.
// Usage: upload_host_only <stand-in origin> <file>
// Prints one JSON line: {"seconds": …, "parts": …}.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "service/credential_store.hpp"
#include "support/harness.hpp"
#include "tests/support/command_calls.hpp"
#include "tests/support/plain_http.hpp"

namespace {

using velmo::App;
using velmo::Json;
using velmo::Reply;
namespace t = velmo::transfer::testing;
using velmo::testing::call;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kChat = "/workspaces/ws-harbour/chat";
constexpr std::size_t kSlice = 4 << 20;
constexpr int kWorkers = 4;

Json rest(const std::string& method, const std::string& url, const Json& body,
          const std::string& token) {
  std::vector<std::string> headers{"Content-Type: application/json"};
  if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
  auto got = velmo::testing::plain_exchange(method, url, body.dump(), headers, 60);
  if (got.status < 200 || got.status > 299)
    throw std::runtime_error(method + " " + url + ": " + std::to_string(got.status));
  return Json::parse(got.body)["data"];
}

std::string read_range(const fs::path& file, std::uint64_t at, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

void stream(App& app, const fs::path& file, std::uint64_t size, const std::string& path,
            const std::string& type) {
  Reply opened = call(app, t::json_call("upload_open", {{"uploadId", "host-only"},
                                                        {"url", nullptr},
                                                        {"apiPath", path},
                                                        {"contentType", type},
                                                        {"total", size}}));
  if (!opened.ok) throw std::runtime_error("open: " + opened.error);
  for (std::uint64_t at = 0; at < size; at += kSlice) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSlice, size - at));
    Reply r = call(app, t::bytes_call("upload_chunk", read_range(file, at, n),
                                      {{"x-upload-id", "host-only"}}));
    if (!r.ok) throw std::runtime_error("chunk: " + r.error);
  }
  Reply done = call(app, t::json_call("upload_finish", {{"uploadId", "host-only"}}));
  if (!done.ok || done.value["status"] != 200) throw std::runtime_error("finish: " + done.dump());
}

Json parts(App& app, const fs::path& file, std::uint64_t size, const Json& urls,
           std::uint64_t part_size) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  Json records = Json::array();
  std::string failure;
  auto worker = [&] {
    for (std::size_t i; (i = next++) < urls.size();) {
      std::uint64_t at = i * part_size;
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(part_size, size - at));
      Reply r = call(app, t::bytes_call("upload_part", read_range(file, at, n),
                                        {{"x-upload-id", "host-only"},
                                         {"x-part", std::to_string(i + 1)},
                                         {"x-part-url", urls[i].get<std::string>()}}));
      std::lock_guard lock(mutex);
      if (!r.ok) failure = r.error;
      records.push_back({{"n", i + 1}, {"etag", r.value}});
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back(worker);
  for (auto& w : workers) w.join();
  if (!failure.empty()) throw std::runtime_error("part: " + failure);
  return records;
}

int run(const std::string& origin, const fs::path& file) {
  std::string token =
      rest("POST", origin + "/_control/sign-in", {{"email", "ana@velmo.test"}}, "")["token"];
  velmo::testing::FakeApp app;
  t::use_test_settings(app, std::nullopt);
  app.use_service(origin + "/api");
  app.credentials_.items[velmo::CREDENTIAL_TARGET] = token;
  std::uint64_t size = fs::file_size(file);

  auto start = Clock::now();
  Json target = rest("POST", origin + "/api" + kChat + "/channels/c-general/uploads",
                     {{"name", file.filename().string()}, {"size", size}}, token);
  Json complete{{"token", target["token"]}};
  if (target.contains("parts")) {
    complete["parts"] = parts(app, file, size, target["parts"], target["partSize"]);
  } else {
    stream(app, file, size, kChat + "/uploads/" + target["token"].get<std::string>(),
           target["contentType"]);
  }
  rest("POST", origin + "/api" + kChat + "/channels/c-general/uploads/complete", complete, token);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("{\"seconds\": %.3f, \"parts\": %zu}\n", seconds,
              target.contains("parts") ? target["parts"].size() : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: upload_host_only <stand-in origin> <file>\n");
    return 2;
  }
  try {
    return run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload_host_only: %s\n", e.what());
    return 1;
  }
}
