#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/updates/offered_release.hpp"
#include "commands/updates/settings.hpp"

namespace velmo::updates {

// What an install needs from the program: its release key and the name of
// its own file inside a package.
struct InstallTrust {
  std::string public_key;    // base64 minisign public key text
  std::string program_name;  // "brask-velmo"
};

using InstallProgress = std::function<void(std::uint64_t got, std::optional<std::uint64_t> total)>;

// Downloads the offered package beside the program, checks its signature
// and contents, puts the new program over the old one and starts it in
// place. Answers only when something stopped it: the text to show. Every
// refusal before the new program is in place leaves the old one untouched
// and no file behind.
std::string install_release(const OfferedRelease& offer, const UpdaterSettings& settings,
                            const InstallTrust& trust, const InstallProgress& progress);

}  // namespace velmo::updates
