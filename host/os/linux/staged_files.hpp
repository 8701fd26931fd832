#pragma once

#include "os/staged_files.hpp"

namespace velmo::linux_host {

// Scratch files are unnamed (O_TMPFILE, or a name dropped at once); a
// staged file is locked while it is held and renamed over its target.
class LinuxStagedFiles final : public StagedFiles {
 public:
  bool folder_writable(const std::filesystem::path& folder) override;
  std::unique_ptr<ScratchFile> scratch_in(const std::filesystem::path& folder,
                                          std::string& error) override;
  std::unique_ptr<StagedFile> stage_beside(const std::filesystem::path& target,
                                           std::string& error) override;
  void remove_leftovers(const std::filesystem::path& target) override;
};

}  // namespace velmo::linux_host
