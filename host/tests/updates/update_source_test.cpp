// Whether a build may update itself: the release key and the feed it was
// built with, as a build as it ships and as the test build judge them; and
// the update commands of a build whose updates are not set up.
#include <gtest/gtest.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <array>

#include "commands/updates/minisign.hpp"
#include "commands/updates/settings.hpp"
#include "commands/updates/texts.hpp"
#include "commands/updates/update_source.hpp"
#include "context/constants.hpp"
#include "support/package_kit.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::updates::testing {
namespace {

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // its NUL
  return out;
}

// A release key as the application context holds it, with this key id.
std::string key_text(const std::array<unsigned char, 8>& id) {
  std::string blob = "Ed";
  blob.append(reinterpret_cast<const char*>(id.data()), id.size());
  blob.append(32, '\x07');
  return base64("untrusted comment: minisign public key\n" + base64(blob) + "\n");
}

const std::string kTestKey = key_text({0x64, 0x9e, 0x45, 0x6c, 0x14, 0xe4, 0x5d, 0x8b});
const std::string kRealKey = key_text({0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe});

TEST(UpdateSource, OnlyARealKeyAndAnHttpsFeedSetUpABuildAsItShips) {
  struct Case {
    std::string key, feed;
    bool shipped, test_build;
  } cases[] = {
      {kRealKey, "https://releases.torvane.com/velmo/stable/", true, true},
      {kRealKey, "HTTPS://releases.torvane.com/velmo/stable/", true, true},
      {kTestKey, "https://releases.torvane.com/velmo/stable/", false, true},
      {kRealKey, "http://releases.torvane.com/velmo/stable/", false, true},
      {kTestKey, "http://localhost:4100/releases/velmo/dev/", false, true},
      {kRealKey, "https://releases.torvane.com/velmo/stable", false, false},
      {kRealKey, "https:///velmo/", false, false},
      {kRealKey, "https://releases.torvane.com/a b/", false, false},
      {kRealKey, "ftp://releases.torvane.com/velmo/", false, false},
      {kRealKey, "file:///opt/velmo/", false, false},
      {kRealKey, "", false, false},
      {"", "https://releases.torvane.com/velmo/stable/", false, false},
      {"not a key", "https://releases.torvane.com/velmo/stable/", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.key == kTestKey   ? "test key, "
                  : c.key == kRealKey ? "real key, "
                                      : "no key, ") +
                 c.feed);
    EXPECT_EQ(updates_set_up(c.key, c.feed, false), c.shipped);
    EXPECT_EQ(updates_set_up(c.key, c.feed, true), c.test_build);
  }
}

// The key the program refuses as the test key is the one whose secret is
// in the repository, and the one the test build is given.
TEST(UpdateSource, TheTestKeyIsTheStandInsSigningKey) {
  auto signing = nlohmann::json::parse(file_bytes(VELMO_RELEASE_KEY_FILE));
  auto configured = read_public_key(channel::UPDATER_PUBKEY);
  ASSERT_TRUE(configured);
  EXPECT_TRUE(is_stand_in_test_key(*configured));
  char hex[17];
  sodium_bin2hex(hex, sizeof hex, configured->key_id.data(), configured->key_id.size());
  EXPECT_EQ(hex, signing["keyId"].get<std::string>());
  EXPECT_FALSE(is_stand_in_test_key(*read_public_key(kRealKey)));
}

// What a build as it ships (VELMO_TEST_BUILD off) is given when its builder
// names no key and no feed, and what this test build is given: neither sets
// up a build as it ships.
TEST(UpdateSource, NeitherDefaultSetsUpABuildAsItShips) {
  EXPECT_FALSE(updates_set_up(VELMO_SHIPPED_UPDATER_PUBKEY, VELMO_SHIPPED_RELEASE_DIR, false));
  EXPECT_FALSE(updates_set_up(channel::UPDATER_PUBKEY, channel::RELEASE_DIR, false));
  EXPECT_TRUE(updates_set_up(channel::UPDATER_PUBKEY, channel::RELEASE_DIR, true));
}

TEST(UpdateSource, EveryUpdateCommandOfABuildWithoutUpdatesSaysSo) {
  for (const std::string& feed : {std::string(), std::string("ftp://releases.torvane.com/")}) {
    velmo::testing::FakeApp app;
    auto settings = std::make_shared<UpdaterSettings>();
    settings->release_dir = feed;
    app.state().manage(settings);
    for (const char* command : {"update_check", "update_install", "update_changelog"})
      EXPECT_EQ(velmo::testing::call(app, command).error, texts::kNotSetUp) << command << feed;
  }
}

}  // namespace
}  // namespace velmo::updates::testing
