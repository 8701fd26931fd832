#include <gtest/gtest.h>

#include "framework/dispatch.hpp"
#include "service/credential_store.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::FakeApp;

struct BrokenStore : CredentialStore {
  Result<std::optional<std::string>> read(const std::string&) override {
    return Result<std::optional<std::string>>::failure("read_credential failed: no such bus");
  }
  Failure write(const std::string&, const std::string&) override {
    return "write_credential failed: no such bus";
  }
  void remove(const std::string&) override { ++removals; }
  int removals = 0;
};

using BrokenApp = testing::FakeAppWith<BrokenStore>;

TEST(CredentialStore, TargetName) {
  EXPECT_EQ(credential_target(), "BraskVelmo/auth_token");
  EXPECT_EQ(credential_target().size(), 21u);
}

TEST(CredentialStore, TokenRules) {
  FakeApp app;
  EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt);
  EXPECT_TRUE(velmo::testing::run(read_credential(app, CREDENTIAL_TARGET)).ok());
  EXPECT_EQ(velmo::testing::run(read_credential(app, CREDENTIAL_TARGET)).text, std::nullopt);
  struct Case {
    std::string stored;
    std::optional<std::string> token;
  } cases[] = {
      {"", std::nullopt},
      {" tok ", " tok "},
      // Bytes that could break the header line it goes into: no token.
      {" tok \n", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"\u00E9t\u00E9", std::nullopt},
      {"ab\xFF"
       "c",
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(velmo::testing::run(write_credential(app, credential_target(), c.stored)));
    EXPECT_EQ(velmo::testing::run(read_token(app)), c.token);
  }
  // Every read goes to the store: nothing is kept in between.
  size_t reads = 0;
  for (const auto& call : app.credentials_.calls) reads += call.rfind("read ", 0) == 0;
  EXPECT_EQ(reads, 9u);
  velmo::testing::run(delete_credential(app, CREDENTIAL_TARGET));
  velmo::testing::run(delete_credential(app, CREDENTIAL_TARGET));
  EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt);
}

TEST(CredentialStore, FailuresKeepTheirMessages) {
  BrokenApp app;
  CredentialRead read = velmo::testing::run(read_credential(app, CREDENTIAL_TARGET));
  EXPECT_EQ(read.error, "read_credential failed: no such bus");
  EXPECT_EQ(velmo::testing::run(read_token(app)), std::nullopt);
  EXPECT_EQ(velmo::testing::run(write_credential(app, CREDENTIAL_TARGET, "t")),
            "write_credential failed: no such bus");
  velmo::testing::run(delete_credential(app, CREDENTIAL_TARGET));
  EXPECT_EQ(app.store.removals, 1);
  // forget_session still answers null, and its removal, asked without
  // waiting, is done before a later call.
  EXPECT_TRUE(testing::call(app, "forget_session").ok);
  velmo::testing::run(delete_credential(app, CREDENTIAL_TARGET));
  EXPECT_EQ(app.store.removals, 3);
}

}  // namespace
}  // namespace velmo
