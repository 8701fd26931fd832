// Usage: update_bench [MiB]  (default 32)
// An install through the update commands, from the download to the point
// where the new program would start, against fetching the same package from
// the same stand-in with plain libcurl and hashing it. Prints both and the
// ratio install / plain.
#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "commands/updates/pending_update.hpp"
#include "commands/updates/settings.hpp"
#include "framework/dispatch.hpp"
#include "framework/quit.hpp"
#include "support/package_kit.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "support/update_rig.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace {

namespace fs = std::filesystem;
namespace kit = velmo::updates::testing;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t hash_piece(char* data, std::size_t size, std::size_t n, void* ctx) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx), data, size * n);
  return size * n;
}

double plain_fetch_and_hash(const std::string& url) {
  auto start = Clock::now();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, hash_piece);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, ctx);
  CURLcode rc = curl_easy_perform(h);
  curl_easy_cleanup(h);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  if (rc != CURLE_OK) throw std::runtime_error("plain fetch failed");
  return seconds_since(start);
}

// Installs the pending update; nullopt once the program quits to start the
// new one (the install then never answers), else its answer.
std::optional<velmo::Reply> install_until_restart(velmo::testing::FakeApp& app) {
  {
    std::lock_guard lock(app.mutex_);
    app.exit_code.reset();
  }
  auto restart = std::make_shared<velmo::RestartAfterQuit>();
  app.state().manage(restart);
  auto answer = std::make_shared<std::promise<velmo::Reply>>();
  std::future<velmo::Reply> answered = answer->get_future();
  velmo::invoke_handler(app, velmo::command_table(), velmo::testing::json_call("update_install"),
                        [answer](velmo::Reply r) { answer->set_value(std::move(r)); });
  while (answered.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    std::lock_guard lock(app.mutex_);
    if (app.exit_code == 0 && restart->asked()) return std::nullopt;
  }
  return answered.get();
}

int run(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 32;
  // A program of varied bytes does not compress: the package is as large.
  const std::string program = kit::this_machines_program(mib << 20, 17);
  const std::string package = kit::program_package(program);

  velmo::transfer::testing::TempDir work;
  fs::path folder = work.path() / "program";
  fs::create_directory(folder);
  fs::path file = folder / "brask-velmo";
  fs::path package_file = work.path() / "package.tar.gz";
  std::ofstream(package_file, std::ios::binary) << package;

  velmo::transfer::testing::StandIn stand_in;
  auto offer = stand_in.data("POST", "/_control/release",
                             {{"version", "0.5.0"}, {"package", package_file.string()}});
  const std::string url = offer["platforms"]["linux-x86_64"]["url"];

  velmo::testing::FakeApp app;
  auto image = std::make_shared<kit::FakeProgramImage>(file);
  auto settings = std::make_shared<velmo::updates::UpdaterSettings>();
  settings->release_dir = stand_in.origin() + "/releases/velmo/dev/";
  app.state().manage(settings);
  app.program = image;

  double best_install = 1e9, best_plain = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::ofstream(file, std::ios::binary) << "old";
    // Each round a program that has not installed anything yet.
    app.state().manage(std::make_shared<velmo::PendingUpdate>());
    velmo::Reply found = velmo::testing::call(app, "update_check");
    if (!found.value.is_object()) throw std::runtime_error("no update offered: " + found.dump());
    auto start = Clock::now();
    std::optional<velmo::Reply> refused = install_until_restart(app);
    double took = seconds_since(start);
    if (refused) throw std::runtime_error("install: " + refused->error);
    best_install = std::min(best_install, took);
    best_plain = std::min(best_plain, plain_fetch_and_hash(url));
  }
  std::printf("package: %.1f MiB\n", static_cast<double>(package.size()) / (1 << 20));
  std::printf("install up to the restart %.3f s, plain curl GET + SHA-256 %.3f s, ratio %.2f\n",
              best_install, best_plain, best_install / best_plain);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "update_bench: %s\n", e.what());
    return 1;
  }
}
