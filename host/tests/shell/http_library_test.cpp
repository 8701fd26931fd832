#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/shell/session_fixture.hpp"

namespace velmo::session {
namespace {

// Whether a file whose name holds `name` is mapped into the process.
bool maps(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(in, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

using HttpLibrary = RunningProgram;

// A start that goes nowhere online (the sign-in screen) never maps the HTTP
// library or the TLS stacks it brings; the first exchange does.
TEST_F(HttpLibrary, LoadsWithTheFirstExchange) {
  start();
  ProbeAnswer env = invoke(bus, "app_environment");
  ASSERT_TRUE(env.ok) << env.error;
  EXPECT_FALSE(maps(program->pid(), "libcurl"));
  EXPECT_FALSE(maps(program->pid(), "libgnutls"));

  // Nothing listens where the release feed is: the check fails, after the
  // library was loaded to make it.
  invoke(bus, "update_check");
  EXPECT_TRUE(maps(program->pid(), "libcurl"));
}

}  // namespace
}  // namespace velmo::session
