#include "minisign.hpp"

#include "util.hpp"

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <vector>

namespace devserver {

namespace {

std::string blake2b512(const std::string& data) {
  unsigned char out[crypto_generichash_BYTES_MAX];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size(), nullptr, 0);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::optional<SigningKey> load_signing_key(const std::string& path) {
  if (sodium_init() < 0) return std::nullopt;
  auto text = read_file(path);
  if (!text) return std::nullopt;
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("keyId") || !j.contains("seed")) return std::nullopt;
  auto id = from_hex(j["keyId"].get<std::string>());
  auto seed = unbase64(j["seed"].get<std::string>());
  if (!id || id->size() != 8 || !seed || seed->size() != 32) return std::nullopt;
  SigningKey key;
  std::copy(id->begin(), id->end(), key.key_id.begin());
  crypto_sign_seed_keypair(key.public_key.data(), key.secret_key.data(),
                           reinterpret_cast<const unsigned char*>(seed->data()));
  return key;
}

std::string key_id_hex(const SigningKey& key) {
  std::uint64_t id = 0;
  for (int i = 7; i >= 0; --i) id = (id << 8) | key.key_id[static_cast<std::size_t>(i)];
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(id));
  return buf;
}

std::string public_key_text(const SigningKey& key) {
  std::string blob = "Ed";
  blob.append(reinterpret_cast<const char*>(key.key_id.data()), 8);
  blob.append(reinterpret_cast<const char*>(key.public_key.data()), 32);
  return "untrusted comment: minisign public key " + key_id_hex(key) + "\n" + base64(blob) + "\n";
}

std::string sign_text(const SigningKey& key, const std::string& data,
                      const std::string& trusted_comment) {
  std::string digest = blake2b512(data);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(digest.data()),
                       digest.size(), key.secret_key.data());
  std::string blob = "ED";
  blob.append(reinterpret_cast<const char*>(key.key_id.data()), 8);
  blob.append(reinterpret_cast<const char*>(sig), sizeof sig);

  std::string global_input(reinterpret_cast<const char*>(sig), sizeof sig);
  global_input += trusted_comment;
  unsigned char global[crypto_sign_BYTES];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), key.secret_key.data());

  return "untrusted comment: signature from velmo-devserver test key\n" + base64(blob) +
         "\ntrusted comment: " + trusted_comment + "\n" +
         base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
}

bool verify_text(const std::string& pk_text, const std::string& data, const std::string& sig_text) {
  if (sodium_init() < 0) return false;
  auto pk_lines = lines_of(pk_text);
  auto sig_lines = lines_of(sig_text);
  if (pk_lines.size() < 2 || sig_lines.size() < 4) return false;
  auto pk = unbase64(pk_lines[1]);
  auto sig = unbase64(sig_lines[1]);
  auto global = unbase64(sig_lines[3]);
  const std::string prefix = "trusted comment: ";
  if (!pk || pk->size() != 42 || pk->compare(0, 2, "Ed") != 0) return false;
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return false;
  if (sig_lines[2].rfind(prefix, 0) != 0) return false;
  if (sig->compare(2, 8, *pk, 2, 8) != 0) return false;
  const auto* pkey = reinterpret_cast<const unsigned char*>(pk->data() + 10);
  std::string message;
  if (sig->compare(0, 2, "ED") == 0)
    message = blake2b512(data);
  else if (sig->compare(0, 2, "Ed") == 0)
    message = data;
  else
    return false;
  const auto* s = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  if (crypto_sign_verify_detached(s, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size(), pkey) != 0)
    return false;
  std::string global_input = sig->substr(10) + sig_lines[2].substr(prefix.size());
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                     reinterpret_cast<const unsigned char*>(global_input.data()),
                                     global_input.size(), pkey) == 0;
}

}  // namespace devserver
