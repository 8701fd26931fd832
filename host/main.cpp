#include <string>
#include <vector>

#include "lib.hpp"
#include "os/files.hpp"

int main(int argc, char** argv) {
  // Before anything opens one, and before the web engine's processes start.
  velmo::os::raise_open_files_limit();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The version is a build setting of each program built from this file.
  return velmo::run(args, VELMO_PROGRAM_VERSION);
}
