#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/shell/session_fixture.hpp"

namespace velmo::session {
namespace {

// The environment of a process, one "NAME=value" per entry; empty once it is gone.
std::vector<std::string> environment_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/environ", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  for (size_t at = 0, end; at < all.size(); at = end + 1) {
    end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    entries.push_back(all.substr(at, end - at));
  }
  return entries;
}

// The first child of the process that runs the given command name, or "".
std::string child_named(pid_t parent, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (pid.find_first_not_of("0123456789") != std::string::npos || !std::getline(stat, line))
      continue;
    // "pid (comm) state ppid ...": the command may hold spaces, not a ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    const std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    if (comm == name && std::stol(line.substr(close + 4)) == parent) return pid;
  }
  return "";
}

bool holds(const std::vector<std::string>& environment, const std::string& entry) {
  return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

class DeveloperTools : public RunningProgram {
 protected:
  void TearDown() override {
    RunningProgram::TearDown();
    for (const char* name : {"JSC_useOMGJIT", "JSC_maxNumWasmFastMemories"}) ::unsetenv(name);
  }
};

// The page's script engine runs with the program's own options: those of the
// environment it was started from do not reach it.
TEST_F(DeveloperTools, TheWebProcessRunsWithTheProgramsEngineOptions) {
  ::setenv("JSC_useOMGJIT", "true", 1);
  ::setenv("JSC_maxNumWasmFastMemories", "1", 1);
  start();
  std::string web;
  ASSERT_TRUE(
      wait_until([&] { return !(web = child_named(program->pid(), "WebKitWebProces")).empty(); }));
  const std::vector<std::string> environment = environment_of(web);
  ASSERT_FALSE(environment.empty());
  EXPECT_TRUE(holds(environment, "JSC_useOMGJIT=false"));
  EXPECT_TRUE(holds(environment, "JSC_numberOfWasmCompilerThreads=1"));
  for (const std::string& entry : environment)
    EXPECT_NE(entry.rfind("JSC_maxNumWasmFastMemories=", 0), 0u) << entry;
}

}  // namespace
}  // namespace velmo::session
