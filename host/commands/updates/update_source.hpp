#pragma once

#include <string_view>

#include "commands/updates/minisign.hpp"

namespace velmo::updates {

#ifdef VELMO_TEST_BUILD
inline constexpr bool kTestBuild = true;
#else
inline constexpr bool kTestBuild = false;
#endif

// Whether `key` is the service stand-in's test release key, whose secret
// is in the repository: anyone can sign with it.
bool is_stand_in_test_key(const PublicKey& key);

// Whether a build may update itself with this release key (the base64
// minisign public key text) from this release folder (its address, ending
// in "/"). A build as it ships takes neither the stand-in's test key nor a
// feed other than https; the test build also takes both, for the stand-in.
bool updates_set_up(std::string_view public_key, std::string_view release_dir, bool test_build);

}  // namespace velmo::updates
