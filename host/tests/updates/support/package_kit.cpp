#include "support/package_kit.hpp"

#include <elf.h>
#include <sodium.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmo::updates::testing {
namespace {

void put_octal(char* field, std::size_t width, std::uint64_t value) {
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                static_cast<unsigned long long>(value));
}

std::string header_of(const Member& m) {
  std::string block(512, '\0');
  std::string name = m.name, prefix;
  if (m.ustar_prefix) {
    std::size_t slash = name.rfind('/');
    prefix = name.substr(0, slash);
    name = name.substr(slash + 1);
  }
  std::memcpy(block.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  put_octal(block.data() + 100, 8, 0755);
  put_octal(block.data() + 108, 8, 0);
  put_octal(block.data() + 116, 8, 0);
  put_octal(block.data() + 124, 12, m.kind == '0' ? m.data.size() : 0);
  put_octal(block.data() + 136, 12, 0);
  block[156] = m.kind;
  std::memcpy(block.data() + 157, m.link_target.data(),
              std::min<std::size_t>(m.link_target.size(), 100));
  std::memcpy(block.data() + 257,
              "ustar\0"
              "00",
              8);
  std::memcpy(block.data() + 345, prefix.data(), std::min<std::size_t>(prefix.size(), 155));
  std::memset(block.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  std::snprintf(block.data() + 148, 8, "%06o", sum);
  block[155] = ' ';
  return block;
}

std::string unbase64(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error("bad base64 in the test key");
  out.resize(len);
  return out;
}

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string gzip(const std::string& bytes) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string tar_gz(const std::vector<Member>& members) {
  std::string tar;
  for (const auto& m : members) {
    tar += header_of(m);
    if (m.kind == '0') {
      tar += m.data;
      tar.append((512 - m.data.size() % 512) % 512, '\0');
    }
  }
  tar.append(1024, '\0');
  return gzip(tar);
}

std::string elf_program(std::uint16_t machine, std::size_t size, unsigned seed) {
  std::string bytes(std::max<std::size_t>(size, 64), '\0');
  std::memcpy(bytes.data(), ELFMAG, SELFMAG);
  bytes[EI_CLASS] = ELFCLASS64;
  bytes[EI_DATA] = ELFDATA2LSB;
  bytes[EI_VERSION] = EV_CURRENT;
  bytes[16] = ET_DYN;
  bytes[18] = static_cast<char>(machine & 0xff);
  bytes[19] = static_cast<char>(machine >> 8);
  unsigned x = seed * 2654435761u;
  for (std::size_t i = 64; i < bytes.size(); ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 16);
  }
  return bytes;
}

std::string this_machines_program(std::size_t size, unsigned seed) {
#if defined(__x86_64__)
  return elf_program(EM_X86_64, size, seed);
#elif defined(__aarch64__)
  return elf_program(EM_AARCH64, size, seed);
#else
#error "name this machine's ELF machine here"
#endif
}

std::string other_machines_program(std::size_t size) {
#if defined(__aarch64__)
  return elf_program(EM_X86_64, size);
#else
  return elf_program(EM_AARCH64, size);
#endif
}

std::string program_package(const std::string& program) {
  return tar_gz({Member{"brask-velmo", '0', program, "", false}});
}

std::string sign_with_test_key(const std::string& bytes, const std::string& trusted_comment) {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  auto key = nlohmann::json::parse(file_bytes(VELMO_RELEASE_KEY_FILE));
  std::string seed = unbase64(key["seed"].get<std::string>());
  std::string id_hex = key["keyId"].get<std::string>();
  std::string key_id;
  for (std::size_t i = 0; i < 16; i += 2)
    key_id += static_cast<char>(std::stoi(id_hex.substr(i, 2), nullptr, 16));
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.data()));

  unsigned char digest[64];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
  std::string blob = "ED" + key_id + std::string(reinterpret_cast<char*>(sig), sizeof sig);
  std::string global_input =
      std::string(reinterpret_cast<char*>(sig), sizeof sig) + trusted_comment;
  unsigned char global[crypto_sign_BYTES];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), sk);
  std::string text = "untrusted comment: test signature\n" + base64(blob) +
                     "\ntrusted comment: " + trusted_comment + "\n" +
                     base64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
  return base64(text);
}

}  // namespace velmo::updates::testing
