#include "commands/updates/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace velmo::updates {
namespace {

constexpr std::size_t kMaxSignatureText = 4096;

void sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

std::optional<std::string> unbase64(std::string_view text, std::size_t max) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  if (out.size() > max + 3) return std::nullopt;
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Lines without their ends ("\n" or "\r\n"); a last line without an end counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<PublicKey> read_public_key(std::string_view base64_text) {
  sodium_ready();
  auto text = unbase64(base64_text, kMaxSignatureText);
  if (!text) return std::nullopt;
  auto lines = lines_of(*text);
  if (lines.size() < 2 || lines[0].rfind("untrusted comment:", 0) != 0) return std::nullopt;
  auto blob = unbase64(lines[1], 64);
  if (!blob || blob->size() != 42 || blob->compare(0, 2, "Ed") != 0) return std::nullopt;
  PublicKey key;
  std::memcpy(key.key_id.data(), blob->data() + 2, 8);
  std::memcpy(key.key.data(), blob->data() + 10, 32);
  return key;
}

std::optional<Signature> read_signature(std::string_view base64_text) {
  sodium_ready();
  auto text = unbase64(base64_text, kMaxSignatureText);
  if (!text) return std::nullopt;
  auto lines = lines_of(*text);
  const std::string_view trusted = "trusted comment: ";
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
      lines[2].rfind(trusted, 0) != 0)
    return std::nullopt;
  auto blob = unbase64(lines[1], 128);
  auto global = unbase64(lines[3], 128);
  // Only the prehashed kind: the whole package never has to sit in memory.
  if (!blob || blob->size() != 74 || blob->compare(0, 2, "ED") != 0 || !global ||
      global->size() != 64)
    return std::nullopt;
  Signature sig;
  std::memcpy(sig.key_id.data(), blob->data() + 2, 8);
  std::memcpy(sig.signature.data(), blob->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(trusted.size()));
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

bool trusted_comment_verifies(const PublicKey& key, const Signature& sig) {
  sodium_ready();
  if (key.key_id != sig.key_id) return false;
  std::string signed_text(reinterpret_cast<const char*>(sig.signature.data()), 64);
  signed_text += sig.trusted_comment;
  return crypto_sign_verify_detached(sig.global_signature.data(),
                                     reinterpret_cast<const unsigned char*>(signed_text.data()),
                                     signed_text.size(), key.key.data()) == 0;
}

std::optional<std::string> signed_file_name(const Signature& sig) {
  std::string_view comment = sig.trusted_comment;
  while (!comment.empty()) {
    std::size_t tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    if (field.rfind("file:", 0) == 0) return std::string(field.substr(5));
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  return std::nullopt;
}

bool digest_verifies(const PublicKey& key, const Signature& sig, const Digest& digest) {
  sodium_ready();
  if (key.key_id != sig.key_id) return false;
  return crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                     key.key.data()) == 0;
}

static_assert(sizeof(crypto_generichash_state) <= 384);

PackageDigest::PackageDigest() {
  sodium_ready();
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0,
                          crypto_generichash_BYTES_MAX);
}

void PackageDigest::add(std::string_view bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Digest PackageDigest::finish() {
  Digest out{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_), out.data(),
                           out.size());
  return out;
}

}  // namespace velmo::updates
