// The package and signature readers on their own, with packages made here.
#include <gtest/gtest.h>

#include "commands/updates/minisign.hpp"
#include "commands/updates/package.hpp"
#include "context/constants.hpp"
#include "support/package_kit.hpp"

namespace velmo::updates::testing {
namespace {

struct Result {
  Unpacked outcome;
  std::string written;
};

Result unpack(const std::string& package, std::uint64_t max = 1 << 20,
              std::size_t read_piece = 1000) {
  std::size_t at = 0;
  Result r{Unpacked::read_failed, ""};
  r.outcome = unpack_program(
      [&](char* out, std::size_t n) -> std::optional<std::size_t> {
        std::size_t k = std::min({n, read_piece, package.size() - at});
        std::copy_n(package.data() + at, k, out);
        at += k;
        return k;
      },
      [&](std::string_view bytes) {
        r.written.append(bytes);
        return true;
      },
      "brask-velmo", max);
  return r;
}

TEST(Package, TheOneProgramComesOutWhole) {
  const std::string program = this_machines_program(700001, 4);
  Result r = unpack(program_package(program));
  EXPECT_EQ(r.outcome, Unpacked::program);
  EXPECT_EQ(r.written, program);
  // A name with "./" is the same member.
  EXPECT_EQ(unpack(tar_gz({{"./brask-velmo", '0', program}})).outcome, Unpacked::program);
}

TEST(Package, AnythingElseIsNotTheProgram) {
  const std::string program = this_machines_program(5000);
  const std::string whole = program_package(program);
  std::string bad_sum = gzip([&] {
    std::string tar(512, '\0');
    tar.replace(0, 11, "brask-velmo");
    return tar + program + std::string(1024, '\0');
  }());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"empty archive", tar_gz({})},
      {"another name", tar_gz({{"velmo", '0', program}})},
      {"in a folder", tar_gz({{"bin/brask-velmo", '0', program}})},
      {"hard link", tar_gz({{"brask-velmo", '1', "", "x"}})},
      {"extended header first",
       tar_gz({{"PaxHeader", 'x', "", ""}, {"brask-velmo", '0', program}})},
      {"too small", tar_gz({{"brask-velmo", '0', program.substr(0, 40)}})},
      {"a relocatable object",
       [&] {
         std::string o = program;
         o[16] = 1;  // ET_REL
         return program_package(o);
       }()},
      {"a bad checksum", bad_sum},
  };
  for (const auto& [name, package] : cases)
    EXPECT_EQ(unpack(package).outcome, Unpacked::not_the_program) << name;
  EXPECT_EQ(unpack(whole, program.size() - 1).outcome, Unpacked::not_the_program) << "too large";
}

TEST(Package, ReadAndWriteFailuresAreTheirOwn) {
  const std::string package = program_package(this_machines_program(5000));
  EXPECT_EQ(unpack_program([](char*, std::size_t) { return std::optional<std::size_t>(); },
                           [](std::string_view) { return true; }, "brask-velmo", 1 << 20),
            Unpacked::read_failed);
  std::size_t at = 0;
  EXPECT_EQ(unpack_program(
                [&](char* out, std::size_t n) -> std::optional<std::size_t> {
                  std::size_t k = std::min(n, package.size() - at);
                  std::copy_n(package.data() + at, k, out);
                  at += k;
                  return k;
                },
                [](std::string_view) { return false; }, "brask-velmo", 1 << 20),
            Unpacked::write_failed);
}

TEST(Signature, VouchesForItsDigestCommentAndKeyOnly) {
  const std::string bytes = "the package";
  auto key = read_public_key(channel::UPDATER_PUBKEY);
  ASSERT_TRUE(key);
  auto sig = read_signature(
      sign_with_test_key(bytes, "timestamp:1\tfile:velmo_0.5.0_linux-x86_64.tar.gz\thashed"));
  ASSERT_TRUE(sig);
  EXPECT_TRUE(trusted_comment_verifies(*key, *sig));
  EXPECT_EQ(signed_file_name(*sig), "velmo_0.5.0_linux-x86_64.tar.gz");
  PackageDigest digest;
  digest.add("the ");
  digest.add("package");
  EXPECT_TRUE(digest_verifies(*key, *sig, digest.finish()));
  PackageDigest other;
  other.add("the packagE");
  EXPECT_FALSE(digest_verifies(*key, *sig, other.finish()));

  Signature edited = *sig;
  edited.trusted_comment = "timestamp:1\tfile:velmo_9.9.9_linux-x86_64.tar.gz";
  EXPECT_FALSE(trusted_comment_verifies(*key, edited));
  PublicKey stranger = *key;
  stranger.key_id[0] ^= 1;
  EXPECT_FALSE(trusted_comment_verifies(stranger, *sig));
  EXPECT_FALSE(signed_file_name(Signature{}));

  EXPECT_FALSE(read_signature("not base64!"));
  EXPECT_FALSE(read_public_key(""));
}

}  // namespace
}  // namespace velmo::updates::testing
