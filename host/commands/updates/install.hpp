#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/updates/offered_release.hpp"
#include "commands/updates/settings.hpp"
#include "framework/runtime.hpp"
#include "os/program_image.hpp"
#include "os/staged_files.hpp"

namespace velmo::updates {

// What an install needs from the program: its release key and the name of
// its own file inside a package.
struct InstallTrust {
  std::string public_key;    // base64 minisign public key text
  std::string program_name;  // "brask-velmo"
};

using InstallProgress = std::function<void(std::uint64_t got, std::optional<std::uint64_t> total)>;

// Where an install puts the new program: over `program`'s file, through
// `files`, which outlive the install.
struct InstallPlace {
  std::shared_ptr<ProgramImage> program;
  StagedFiles* files = nullptr;
};

// Downloads the offered package beside the program, checks its signature
// and contents and puts the new program over the old one; the file work
// runs on the pool for blocking work. Answers nullopt once the new program
// is in place (the caller then restarts), else the text to show. Every
// refusal before the new program is in place leaves the old one untouched
// and no file behind.
Task<std::optional<std::string>> install_release(OfferedRelease offer, UpdaterSettings settings,
                                                 InstallPlace place, InstallTrust trust,
                                                 InstallProgress progress);

}  // namespace velmo::updates
