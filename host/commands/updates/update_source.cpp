#include "commands/updates/update_source.hpp"

#include <array>
#include <string>

#include "framework/text.hpp"

namespace velmo::updates {
namespace {

// The key id of devserver/testdata/release-signing.json.
constexpr std::array<unsigned char, 8> kStandInTestKeyId = {0x64, 0x9e, 0x45, 0x6c,
                                                            0x14, 0xe4, 0x5d, 0x8b};

// "<scheme>://<host>.../": a host, and a folder the feed's files go after.
bool web_folder(std::string_view url, std::string_view scheme) {
  if (!starts_with_ascii_ci(url, scheme)) return false;
  std::string_view rest = url.substr(scheme.size());
  if (rest.empty() || rest.front() == '/' || url.back() != '/') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

}  // namespace

bool is_stand_in_test_key(const PublicKey& key) {
  return key.key_id == kStandInTestKeyId;
}

bool updates_set_up(std::string_view public_key, std::string_view release_dir, bool test_build) {
  std::optional<PublicKey> key = read_public_key(public_key);
  if (!key) return false;
  if (test_build) return web_folder(release_dir, "https://") || web_folder(release_dir, "http://");
  return !is_stand_in_test_key(*key) && web_folder(release_dir, "https://");
}

}  // namespace velmo::updates
