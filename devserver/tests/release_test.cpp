// The release feed, and the program itself started as a process.
#include "minisign.hpp"
#include "test_client.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace devserver::test {
namespace {

TEST(Release, ManifestSignatureVerifiesWithTheConfiguredPublicKey) {
  TestServer s;
  Reply latest = get(s.base() + "/releases/velmo/dev/latest.json");
  ASSERT_EQ(latest.status, 200);
  json m = latest.json_body();
  EXPECT_EQ(m["version"], "0.5.0");
  EXPECT_TRUE(m["notes"].is_string());
  EXPECT_TRUE(parse_iso(m["pub_date"].get<std::string>()).has_value());
  json platform = m["platforms"]["linux-x86_64"];
  std::string url = platform["url"];
  EXPECT_EQ(url.rfind(s.base() + "/releases/velmo/dev/", 0), 0u);
  Reply package = get(url);
  ASSERT_EQ(package.status, 200);

  std::string configured = VELMO_TEST_UPDATER_PUBKEY;
  ASSERT_EQ(configured.size(), 152u);
  auto pk = unbase64(configured);
  auto sig = unbase64(platform["signature"].get<std::string>());
  ASSERT_TRUE(pk && sig);
  EXPECT_EQ(pk->rfind("untrusted comment: minisign public key ", 0), 0u);
  EXPECT_TRUE(verify_text(*pk, package.body, *sig));
  EXPECT_FALSE(verify_text(*pk, package.body + "x", *sig));
  EXPECT_NE(sig->find("\ntrusted comment: "), std::string::npos);

  Reply log = get(s.base() + "/releases/velmo/dev/changelog.json");
  json entries = log.json_body();
  ASSERT_TRUE(entries.is_array());
  for (const auto& e : entries) {
    EXPECT_TRUE(e["version"].is_string() && e["date"].is_string() && e["notes"].is_string());
  }
}

TEST(Release, AnotherVersionIsSignedAnew) {
  TestServer s;
  post_json(s.base() + "/_control/release", {{"version", "0.6.0"}, {"notes", "More"}});
  json m = get(s.base() + "/releases/velmo/dev/latest.json").json_body();
  EXPECT_EQ(m["version"], "0.6.0");
  std::string url = m["platforms"]["linux-x86_64"]["url"];
  Reply package = get(url);
  ASSERT_EQ(package.status, 200);
  EXPECT_TRUE(
      verify_text(*unbase64(std::string(VELMO_TEST_UPDATER_PUBKEY)), package.body,
                  *unbase64(m["platforms"]["linux-x86_64"]["signature"].get<std::string>())));
  EXPECT_EQ(get(s.base() + "/releases/velmo/dev/velmo_0.5.0_linux-x86_64.tar.gz").status, 404);
}

// A package file of the test's own, written to a temporary path.
struct PackageFile {
  explicit PackageFile(const std::string& bytes) {
    path = (std::filesystem::temp_directory_path() / "velmo-package-XXXXXX").string();
    int fd = mkstemp(path.data());
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  ~PackageFile() { unlink(path.c_str()); }
  std::string path;
};

std::string some_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  return bytes;
}

struct Offer {
  std::string url, signature;
};

Offer offer_of(const json& manifest) {
  const json& p = manifest["platforms"]["linux-x86_64"];
  return {p["url"].get<std::string>(), *unbase64(p["signature"].get<std::string>())};
}

TEST(Release, AGivenPackageIsSignedAndServedUnderTheVersionsName) {
  TestServer s;
  std::string bytes = some_bytes(70000);
  PackageFile file(bytes);
  Reply set = post_json(s.base() + "/_control/release",
                        {{"version", "0.7.0"}, {"notes", "N"}, {"package", file.path}});
  ASSERT_EQ(set.status, 200);
  Offer offer = offer_of(set.data());
  EXPECT_EQ(offer.url, s.base() + "/releases/velmo/dev/velmo_0.7.0_linux-x86_64.tar.gz");
  Reply package = get(offer.url);
  ASSERT_EQ(package.status, 200);
  EXPECT_EQ(package.body, bytes);
  EXPECT_EQ(package.headers["content-length"], "70000");
  const std::string pk = *unbase64(std::string(VELMO_TEST_UPDATER_PUBKEY));
  EXPECT_TRUE(verify_text(pk, package.body, offer.signature));
  EXPECT_NE(offer.signature.find("\tfile:velmo_0.7.0_linux-x86_64.tar.gz\n"), std::string::npos);

  // Another version without a package keeps these bytes, signed for its name.
  json again = post_json(s.base() + "/_control/release", {{"version", "0.7.1"}}).data();
  Offer next = offer_of(again);
  EXPECT_EQ(get(next.url).body, bytes);
  EXPECT_NE(next.signature.find("file:velmo_0.7.1_linux-x86_64.tar.gz"), std::string::npos);

  EXPECT_EQ(post_json(s.base() + "/_control/release",
                      {{"version", "0.8.0"}, {"package", "/nonexistent/velmo.tar.gz"}})
                .status,
            400);
}

TEST(Release, TamperServesOneByteChangedAfterSigning) {
  TestServer s;
  std::string bytes = some_bytes(4096);
  PackageFile file(bytes);
  json m = post_json(s.base() + "/_control/release",
                     {{"version", "0.7.0"}, {"package", file.path}, {"tamper", true}})
               .data();
  Offer offer = offer_of(m);
  std::string served = get(offer.url).body;
  ASSERT_EQ(served.size(), bytes.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) differing += served[i] != bytes[i];
  EXPECT_EQ(differing, 1u);
  const std::string pk = *unbase64(std::string(VELMO_TEST_UPDATER_PUBKEY));
  EXPECT_FALSE(verify_text(pk, served, offer.signature));
  EXPECT_TRUE(verify_text(pk, bytes, offer.signature));
  // The next release is served as signed again.
  Offer fair = offer_of(post_json(s.base() + "/_control/release", {{"version", "0.7.1"}}).data());
  EXPECT_TRUE(verify_text(pk, get(fair.url).body, fair.signature));
}

TEST(Release, PackageRouteTakesBrokenUnsizedAndSlowedBodies) {
  TestServer s;
  std::string bytes = some_bytes(20000);
  PackageFile file(bytes);
  Offer offer = offer_of(
      post_json(s.base() + "/_control/release", {{"version", "0.7.0"}, {"package", file.path}})
          .data());
  const std::string path = "/releases/velmo/dev/velmo_0.7.0_linux-x86_64.tar.gz";

  post_json(s.base() + "/_control/faults", {{"path", path}, {"breakAfter", 1000}, {"times", 1}});
  Reply cut = get(offer.url);
  EXPECT_EQ(cut.curl_code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body, bytes.substr(0, 1000));
  EXPECT_EQ(cut.headers["content-length"], "20000");

  post_json(s.base() + "/_control/faults",
            {{"path", path}, {"breakAfter", 1000}, {"noContentLength", true}, {"times", 1}});
  Reply cut_unsized = get(offer.url);
  EXPECT_EQ(cut_unsized.curl_code, CURLE_OK);
  EXPECT_EQ(cut_unsized.headers.count("content-length"), 0u);
  EXPECT_EQ(cut_unsized.body, bytes.substr(0, 1000));

  // 20,000 bytes at 40,000 a second cannot arrive in less than half a second.
  post_json(s.base() + "/_control/faults",
            {{"path", path}, {"bytesPerSecond", 40000}, {"times", 1}});
  auto start = std::chrono::steady_clock::now();
  Reply slow = get(offer.url);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.body, bytes);
  EXPECT_EQ(slow.headers["content-length"], "20000");
  EXPECT_GE(took, std::chrono::milliseconds(450));

  EXPECT_EQ(
      post_json(s.base() + "/_control/faults", {{"path", path}, {"bytesPerSecond", 0}}).status,
      400);

  post_json(
      s.base() + "/_control/faults",
      {{"path", path}, {"status", 302}, {"headers", {{"Location", "file:///x"}}}, {"times", 1}});
  Reply moved = get(offer.url);
  EXPECT_EQ(moved.status, 302);
  EXPECT_EQ(moved.headers["location"], "file:///x");
}

TEST(Program, PrintsItsPortServesAndStopsOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(VELMO_DEVSERVER_BINARY, VELMO_DEVSERVER_BINARY, "--port", "0", "--seed", nullptr);
    _exit(127);
  }
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, in), nullptr);
  std::string first = line;
  ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
  int port = std::stoi(first.substr(23));
  ASSERT_NE(fgets(line, sizeof line, in), nullptr);
  EXPECT_EQ(std::string(line).rfind("https listening on 127.0.0.1:", 0), 0u);
  EXPECT_EQ(
      get("http://127.0.0.1:" + std::to_string(port) + "/releases/velmo/dev/latest.json").status,
      200);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fclose(in);
}

}  // namespace
}  // namespace devserver::test
