// Minisign-format Ed25519 signatures: the public key text the client is built
// with, and signature texts of the prehashed ("ED", BLAKE2b-512) kind.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

struct SigningKey {
  std::array<unsigned char, 8> key_id{};  // as stored in the key files (little-endian)
  std::array<unsigned char, 32> public_key{};
  std::array<unsigned char, 64> secret_key{};
};

// From the JSON key file: {"keyId": 16 hex digits, "seed": base64 of 32 bytes}.
std::optional<SigningKey> load_signing_key(const std::string& path);
std::string key_id_hex(const SigningKey& key);  // upper-case, as minisign prints it
// "untrusted comment: minisign public key <ID>\n" + base64("Ed" + id + pk) + "\n".
std::string public_key_text(const SigningKey& key);
// The whole four-line signature text of `data`.
std::string sign_text(const SigningKey& key, const std::string& data,
                      const std::string& trusted_comment);
// Checks a signature text against a public key text; for tests and self-checks.
bool verify_text(const std::string& public_key_text, const std::string& data,
                 const std::string& signature_text);

}  // namespace devserver
