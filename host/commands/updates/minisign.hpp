#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::updates {

// Minisign keys and signatures as the release feed makes them: Ed25519 over
// the BLAKE2b-512 digest of the file (the prehashed "ED" kind), and a global
// signature over that signature and the trusted comment.
struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

using Digest = std::array<unsigned char, 64>;

// The key as the application context holds it: base64 of the two-line
// public-key text.
std::optional<PublicKey> read_public_key(std::string_view base64_text);
// The signature as the manifest carries it: base64 of the four-line text.
std::optional<Signature> read_signature(std::string_view base64_text);

// The key ids match and the trusted comment is the one the key signed.
bool trusted_comment_verifies(const PublicKey& key, const Signature& sig);
// The file name the trusted comment vouches for ("file:<name>"), if any.
std::optional<std::string> signed_file_name(const Signature& sig);
// The package's digest is the one the key signed.
bool digest_verifies(const PublicKey& key, const Signature& sig, const Digest& digest);

// BLAKE2b-512 of a package, fed as it arrives.
class PackageDigest {
 public:
  PackageDigest();
  void add(std::string_view bytes);
  Digest finish();

 private:
  alignas(64) unsigned char state_[384];
};

}  // namespace velmo::updates
