// Usage: transfer_bench [MiB]  (default 256)
// Prints the time of each way and the ratio host / plain for upload and download.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>

#include "framework/dispatch.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "tests/support/command_calls.hpp"

namespace {

using velmo::App;
using velmo::Invocation;
using velmo::Json;
using velmo::Reply;
namespace t = velmo::transfer::testing;
using velmo::testing::call;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kChat = "/workspaces/ws-harbour/chat";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string new_upload(t::StandIn& s, const std::string& token, std::uint64_t size) {
  Json t = s.data("POST", "/api" + kChat + "/channels/c-general/uploads",
                  {{"name", "bench.zip"}, {"size", size}}, token);
  return t["token"];
}

std::string complete(t::StandIn& s, const std::string& token, const std::string& upload) {
  Json m = s.data("POST", "/api" + kChat + "/channels/c-general/uploads/complete",
                  {{"token", upload}}, token);
  return kChat + "/messages/" + m["id"].get<std::string>() + "/file";
}

// The page's way: 4 MiB slices read from the file, one upload_chunk each.
double host_upload(App& app, const fs::path& file, std::uint64_t size, const std::string& path) {
  auto start = Clock::now();
  call(app, t::json_call("upload_open", {{"uploadId", "bench"},
                                         {"url", nullptr},
                                         {"apiPath", path},
                                         {"contentType", "application/zip"},
                                         {"total", size}}));
  std::ifstream in(file, std::ios::binary);
  std::string slice(4 << 20, '\0');
  while (in.read(slice.data(), static_cast<std::streamsize>(slice.size())) || in.gcount() > 0) {
    Reply r = call(
        app, t::bytes_call("upload_chunk", slice.substr(0, static_cast<std::size_t>(in.gcount())),
                           {{"x-upload-id", "bench"}}));
    if (!r.ok) throw std::runtime_error("chunk: " + r.error);
  }
  Reply done = call(app, t::json_call("upload_finish", {{"uploadId", "bench"}}));
  if (!done.ok || done.value["status"] != 200) throw std::runtime_error("finish: " + done.dump());
  return seconds_since(start);
}

std::size_t discard(char*, std::size_t size, std::size_t n, void*) {
  return size * n;
}

double curl_upload(const std::string& url, const std::string& token, const fs::path& file,
                   std::uint64_t size) {
  auto start = Clock::now();
  FILE* f = std::fopen(file.c_str(), "rb");
  CURL* h = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + token).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/zip");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READDATA, f);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  std::fclose(f);
  if (rc != CURLE_OK || status != 200) throw std::runtime_error("curl upload failed");
  return seconds_since(start);
}

double host_download(App& app, const std::string& path) {
  auto start = Clock::now();
  Reply r = call(app, t::json_call("file_save", {{"downloadId", "bench"},
                                                 {"path", path},
                                                 {"fileName", "bench.zip"},
                                                 {"open", false}}));
  if (!r.ok) throw std::runtime_error("file_save: " + r.error);
  return seconds_since(start);
}

double curl_download(const std::string& url, const std::string& token, const fs::path& to) {
  auto start = Clock::now();
  FILE* f = std::fopen(to.c_str(), "wb");
  CURL* h = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + token).c_str());
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, f);
  CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  std::fclose(f);
  if (rc != CURLE_OK) throw std::runtime_error("curl download failed");
  return seconds_since(start);
}

}  // namespace

int run(int argc, char** argv) {
  std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 256;
  std::uint64_t size = mib << 20;
  t::TempDir work;
  fs::path file = work.path() / "bench.zip";
  {
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t m = 0; m < mib; ++m) {
      for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131 + m * 17) % 256);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  fs::create_directory(work.path() / "Downloads");
  t::StandIn stand_in;
  std::string token = stand_in.sign_in();
  // One streamed PUT, whatever the size.
  stand_in.data("POST", "/_control/uploads", {{"partThreshold", 1ull << 40}});
  velmo::testing::FakeApp app;
  t::use_test_settings(app, work.path() / "Downloads");
  app.use_service(stand_in.api_base());
  app.credentials_.items[velmo::CREDENTIAL_TARGET] = token;

  std::string up1 = new_upload(stand_in, token, size);
  double host_up = host_upload(app, file, size, kChat + "/uploads/" + up1);
  std::string path = complete(stand_in, token, up1);
  std::string up2 = new_upload(stand_in, token, size);
  double curl_up = curl_upload(stand_in.api_base() + kChat + "/uploads/" + up2, token, file, size);
  complete(stand_in, token, up2);

  double host_down = host_download(app, path);
  double curl_down = curl_download(stand_in.api_base() + path, token, work.path() / "plain.zip");

  std::printf("file: %llu MiB\n", static_cast<unsigned long long>(mib));
  std::printf("upload:   command layer %.3f s, plain curl PUT %.3f s, ratio %.2f\n", host_up,
              curl_up, host_up / curl_up);
  std::printf("download: command layer %.3f s, plain curl GET %.3f s, ratio %.2f\n", host_down,
              curl_down, host_down / curl_down);
  return 0;
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "transfer_bench: %s\n", e.what());
    return 1;
  }
}
