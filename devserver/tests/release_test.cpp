// The release feed, and the program itself started as a process.
#include "minisign.hpp"
#include "test_client.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
  EXPECT_EQ(get(s.base() + "/releases/velmo/dev/velmo_0.5.0_linux-x86_64.sh").status, 404);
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
