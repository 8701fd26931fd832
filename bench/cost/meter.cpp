// Runs one command and measures what it cost: wall time and the CPU time
// (user + system) of its whole process tree. The meter makes itself the
// subreaper of everything the command starts, so daemons that detach
// (Xvfb, a bus, a keyring, a stand-in) are reaped here and counted too.
// Whatever the command leaves running is stopped a little after it ends
// and reported as left behind.
//
// Usage: velmo-cost-meter RESULTS NAME -- COMMAND [ARGS...]
// Appends "NAME<TAB>exit<TAB>wall<TAB>cpu<TAB>peak-rss-kib<TAB>left" to
// RESULTS and exits with the command's status.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Processes whose parent is this meter: the command's orphans.
std::vector<pid_t> adopted_children() {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const std::string self = std::to_string(getpid());
  while (dirent* entry = readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    const std::string path = std::string("/proc/") + name + "/stat";
    FILE* stat = std::fopen(path.c_str(), "r");
    if (!stat) continue;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    if (!read) continue;
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const char* after = std::strrchr(line, ')');
    char state = 0;
    long parent = 0;
    if (after && std::sscanf(after + 1, " %c %ld", &state, &parent) == 2 &&
        std::to_string(parent) == self)
      found.push_back(static_cast<pid_t>(std::atol(name)));
  }
  closedir(proc);
  return found;
}

pid_t running_command = 0;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: velmo-cost-meter RESULTS NAME -- COMMAND [ARGS...]\n");
    return 2;
  }
  const char* results = argv[1];
  const char* name = argv[2];
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const auto start = Clock::now();
  const pid_t command = fork();
  if (command < 0) {
    std::perror("velmo-cost-meter: fork");
    return 2;
  }
  running_command = command;
  if (command == 0) {
    execvp(argv[4], argv + 4);
    std::perror("velmo-cost-meter: exec");
    _exit(127);
  }
  // A stop asked of the meter (a test's time limit) goes to the command.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction forward = {};
    forward.sa_handler = [](int s) { kill(running_command, s); };
    sigaction(sig, &forward, nullptr);
  }

  int status = 0;
  bool command_done = false;
  auto command_end = Clock::now();
  int left_behind = 0;
  bool stopped_orphans = false;
  for (;;) {
    int child_status = 0;
    const pid_t done = waitpid(-1, &child_status, command_done ? WNOHANG : 0);
    if (done < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: every descendant is reaped
    }
    if (done == command) {
      status = child_status;
      command_done = true;
      command_end = Clock::now();
      continue;
    }
    if (done > 0) continue;
    // The command has ended; its orphans get a few seconds to follow.
    if (!stopped_orphans && Clock::now() - command_end > std::chrono::seconds(5)) {
      for (pid_t orphan : adopted_children()) {
        ++left_behind;
        kill(orphan, SIGKILL);
      }
      stopped_orphans = true;
    }
    usleep(20000);
  }

  const double wall = std::chrono::duration<double>(command_end - start).count();
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s\t%d\t%.2f\t%.2f\t%ld\t%d\n", name,
                                   exit_code, wall, cpu, usage.ru_maxrss, left_behind);
  const int out = open(results, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (out >= 0) {
    // One write of a short line: lines of tests ending together never interleave.
    if (write(out, line, static_cast<size_t>(length)) < 0) std::perror("velmo-cost-meter: write");
    close(out);
  }
  return exit_code;
}
