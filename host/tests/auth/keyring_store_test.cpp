#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <future>
#include <regex>

#include "commands/auth/browser_sign_in.hpp"
#include "framework/text.hpp"
#include "os/linux/secret_store.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "tests/auth/support/loopback_server.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

// The desktop as the program sees it, but with the real Secret Service store.
using KeyringApp = testing::FakeAppWith<linux_host::SecretServiceStore>;

// What the keyring holds for the token's entry (a failed read fails the test).
std::optional<std::string> stored(linux_host::SecretServiceStore& store) {
  auto read = store.read(CREDENTIAL_TARGET);
  EXPECT_TRUE(read.ok()) << read.error();
  return read.ok() ? read.value() : std::nullopt;
}

class Keyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    store.remove(CREDENTIAL_TARGET);
  }
  void TearDown() override { store.remove(CREDENTIAL_TARGET); }
  // Short enough that a locked keyring cannot hold up the clean-up.
  linux_host::SecretServiceStore store{std::chrono::seconds(5)};
};

TEST_F(Keyring, AbsentEntryReadsAsNothing) {
  EXPECT_EQ(stored(store), std::nullopt);
  KeyringApp app;
  CredentialRead read = velmo::testing::run(read_credential(app, CREDENTIAL_TARGET));
  EXPECT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.text, std::nullopt);
  EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt);
  store.remove(CREDENTIAL_TARGET);  // deleting an absent entry is fine
  velmo::testing::run(delete_credential(app, CREDENTIAL_TARGET));
}

TEST_F(Keyring, TokensComeBackByteForByte) {
  KeyringApp app;
  for (const std::string token :
       {std::string("first"), std::string("  spaced\ttoken \n"), std::string("nul\0inside", 10),
        std::string("\u00E9\u20AC"), std::string(4096, 'k')}) {
    ASSERT_EQ(velmo::testing::run(write_credential(app, credential_target(), token)), std::nullopt);
    EXPECT_EQ(stored(store), token);
    EXPECT_EQ(velmo::testing::run(read_credential(app, credential_target())).text, token);
    // Only a token that fits in a header line is sent.
    EXPECT_EQ(velmo::testing::run(read_token(app)),
              is_visible_ascii(token) ? std::optional<std::string>(token) : std::nullopt);
  }
}

TEST_F(Keyring, WriteReplacesAndDeleteRemoves) {
  KeyringApp app;
  ASSERT_EQ(velmo::testing::run(write_credential(app, credential_target(), "one")), std::nullopt);
  ASSERT_EQ(velmo::testing::run(write_credential(app, credential_target(), "two")), std::nullopt);
  EXPECT_EQ(velmo::testing::run(read_token(app)), "two");
  velmo::testing::run(delete_credential(app, CREDENTIAL_TARGET));
  EXPECT_EQ(stored(store), std::nullopt);
  // Another target is a separate entry.
  store.write("BraskVelmo/other", "x");
  EXPECT_EQ(stored(store), std::nullopt);
  store.remove("BraskVelmo/other");
}

TEST_F(Keyring, EmptyAndInvalidTokens) {
  KeyringApp app;
  ASSERT_EQ(velmo::testing::run(write_credential(app, credential_target(), "")), std::nullopt);
  EXPECT_EQ(stored(store), "");
  EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt);
  store.write(CREDENTIAL_TARGET,
              "ab\xFF"
              "c");
  EXPECT_EQ(velmo::testing::run(read_credential(app, CREDENTIAL_TARGET)).text,
            "ab\uFFFD"
            "c");
  EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt);
}

// Sign in through the stand-in, then a new program instance finds the session.
TEST_F(Keyring, SignInSurvivesARestart) {
  if (!testing::devserver_available()) GTEST_SKIP() << "stand-in not built";
  testing::DevServer service({"--auto-sign-in", "chloe@velmo.test"});
  ASSERT_TRUE(service.running());
  {
    KeyringApp first;
    first.use_service(service.api_base(), service.origin());
    Reply r = testing::call(first, "auth_browser_start", {{"email", "chloe@velmo.test"}});
    ASSERT_TRUE(r.ok) << r.error;
    auto site = testing::plain_http("GET", r.value.get<std::string>());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(site.location, m,
                                 std::regex("http://127\\.0\\.0\\.1:([0-9]+)(/callback\\?.*)")));
    std::string page = testing::raw_exchange(static_cast<unsigned short>(std::stoi(m[1])),
                                             "GET " + m[2].str() + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(page.find("You're signed in"), std::string::npos);
    for (int i = 0; i < 3000 && first.running_sign_in_tasks() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(first.mutex_);
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].second["user"]["id"], "u-chloe");
  }
  KeyringApp second;
  second.use_service(service.api_base(), service.origin());
  Reply session = testing::call(second, "auth_session");
  ASSERT_TRUE(session.ok) << session.error;
  EXPECT_EQ(session.value["id"], "u-chloe");
  EXPECT_TRUE(testing::call(second, "auth_sign_out").ok);
  EXPECT_EQ(stored(store), std::nullopt);
}

// Locks the keyring's default collection, as the desktop does after a while
// or at suspend; true when it is locked.
bool lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    g_clear_error(&error);
    return false;
  }
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  bool locked = false;
  if (collection) {
    GList* objects = g_list_append(nullptr, collection);
    secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                  SECRET_COLLECTION_NONE, nullptr, nullptr);
    locked = collection && secret_collection_get_locked(collection);
    if (collection) g_object_unref(collection);
  }
  g_clear_error(&error);
  g_object_unref(service);
  return locked;
}

// A locked keyring whose unlock nobody answers: reading the token ends within
// its limit as no token, and commands that need no token answer meanwhile.
TEST_F(Keyring, LockedKeyringReadsAsNoTokenWithinItsLimit) {
  ASSERT_EQ(store.write(CREDENTIAL_TARGET, "locked-away"), std::nullopt);
  ASSERT_TRUE(lock_default_collection()) << "the test keyring could not be locked";
  struct LockedApp : testing::FakeApp {
    linux_host::SecretServiceStore store{std::chrono::seconds(4)};
    CredentialStore& credentials() override { return store; }
  } app;
  const auto start = std::chrono::steady_clock::now();
  auto token = std::async(std::launch::async, [&app] { return testing::run(read_token(app)); });
  // A second read while the first waits shares its answer.
  auto again = std::async(std::launch::async, [&app] { return testing::run(read_token(app)); });
  Reply other = testing::call(app, "app_environment");
  EXPECT_TRUE(other.ok) << other.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(token.get(), std::nullopt);
  EXPECT_EQ(again.get(), std::nullopt);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(12));
  // A write to the locked keyring fails within the limit too, and names the operation.
  linux_host::SecretServiceStore limited(std::chrono::seconds(2));
  const auto write_start = std::chrono::steady_clock::now();
  Failure write = limited.write(CREDENTIAL_TARGET, "replacement");
  EXPECT_LT(std::chrono::steady_clock::now() - write_start, std::chrono::seconds(10));
  if (write) EXPECT_EQ(write->rfind("write_credential failed: ", 0), 0u) << *write;
}

// Without a Secret Service, reads and writes fail with our own operation's name.
int probe_without_a_secret_service() {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-bus", 1);
  linux_host::SecretServiceStore broken;
  auto read = broken.read(CREDENTIAL_TARGET);
  std::string read_error = read.ok() ? "" : read.error();
  std::string write_error = broken.write(CREDENTIAL_TARGET, "secret-token-1").value_or("");
  broken.remove(CREDENTIAL_TARGET);  // never fails
  std::fprintf(stderr, "%s|%s\n", read_error.c_str(), write_error.c_str());
  bool good = read_error.rfind("read_credential failed: ", 0) == 0 && read_error.size() > 24 &&
              write_error.rfind("write_credential failed: ", 0) == 0 &&
              write_error.find("secret-token-1") == std::string::npos;
  return good ? 0 : 1;
}

TEST(KeyringUnavailable, FailuresNameTheOperation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(probe_without_a_secret_service()), ::testing::ExitedWithCode(0),
              "read_credential failed: .*\\|write_credential failed: ");
}

}  // namespace
}  // namespace velmo
