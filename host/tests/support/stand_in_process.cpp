#include "tests/support/stand_in_process.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace velmo::testing {
namespace {

// The port a "... listening on 127.0.0.1:PORT" line names, or 0.
int port_after(const std::string& line, const std::string& prefix) {
  size_t colon = line.rfind(':');
  if (line.rfind(prefix, 0) != 0 || colon == std::string::npos) return 0;
  return std::stoi(line.substr(colon + 1));
}

}  // namespace

bool StandInProcess::available() {
#ifdef VELMO_DEVSERVER
  return ::access(VELMO_DEVSERVER, X_OK) == 0;
#else
  return false;
#endif
}

StandInProcess::StandInProcess(const std::vector<std::string>& extra_args) {
#ifndef VELMO_DEVSERVER
  (void)extra_args;
  throw std::runtime_error("the stand-in is not part of this build");
#else
  std::vector<std::string> argv_text = {VELMO_DEVSERVER, "--port", "0", "--seed"};
  argv_text.insert(argv_text.end(), extra_args.begin(), extra_args.end());
  const bool wants_https =
      std::find(extra_args.begin(), extra_args.end(), "--https-port") != extra_args.end();
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // It ends with the test process, even one a sanitizer aborts: a stand-in
    // left running would hold the test's output open until ctest's timeout.
    // (Tests start it from their main thread, whose end is the process's.)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  // It names its ports first: "listening on 127.0.0.1:PORT", then the TLS one.
  char buf[256];
  if (lines && std::fgets(buf, sizeof buf, lines)) port_ = port_after(buf, "listening on ");
  if (wants_https && lines && std::fgets(buf, sizeof buf, lines))
    https_port_ = port_after(buf, "https listening on ");
  if (!port_ || (wants_https && !https_port_)) {
    if (lines) std::fclose(lines);
    stop();  // no destructor runs for a constructor that throws
    throw std::runtime_error("the stand-in did not start");
  }
  // The rest of its output is not needed; a closed pipe would only stop its prints.
  std::thread([lines] {
    char sink[256];
    while (std::fgets(sink, sizeof sink, lines)) {
    }
    std::fclose(lines);
  }).detach();
#endif
}

StandInProcess::~StandInProcess() {
  stop();
}

void StandInProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

}  // namespace velmo::testing
