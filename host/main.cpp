#include <string>
#include <vector>

#include "lib.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The version is a build setting of each program built from this file.
  return velmo::run(args, VELMO_PROGRAM_VERSION);
}
