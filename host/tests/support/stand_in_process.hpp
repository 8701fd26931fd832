#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmo::testing {

// The service stand-in as a child process, started with the demo seed on a
// free loopback port (and a free TLS port with "--https-port 0") and stopped
// when this goes away.
class StandInProcess {
 public:
  // Throws std::runtime_error when the stand-in is not part of this build or
  // does not start.
  explicit StandInProcess(const std::vector<std::string>& extra_args = {});
  ~StandInProcess();
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;

  // Whether the stand-in is part of this build.
  static bool available();

  int port() const { return port_; }
  int https_port() const { return https_port_; }  // 0 unless asked for

 private:
  void stop();

  pid_t pid_ = -1;
  int port_ = 0, https_port_ = 0;
};

}  // namespace velmo::testing
