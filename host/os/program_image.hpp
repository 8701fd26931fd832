#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace velmo {

// The program file this process runs from, and starting it again in place.
class ProgramImage {
 public:
  virtual ~ProgramImage() = default;
  // The program file as it was when the process started, links followed.
  virtual std::filesystem::path file() const = 0;
  // Replaces this process with the program file, with the environment and
  // the arguments it runs with but for message links (restart_arguments).
  // Answers only when that fails: the system's text.
  virtual std::string start_again() = 0;
};

}  // namespace velmo
