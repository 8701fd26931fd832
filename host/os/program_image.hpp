#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// The arguments a restart passes on: the first start's, without the message
// links it was given, which were handed to the page once already.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args);

// The running program. `bus_name` is the single-instance name, which is
// given up before the new image starts, or it would hand over to its own
// vanished self and exit.
std::shared_ptr<ProgramImage> running_program_image(const std::string& bus_name);

}  // namespace velmo
