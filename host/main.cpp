#include <string>
#include <vector>

#include "lib.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return velmo::run(args);
}
