#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/shell/session_fixture.hpp"

namespace velmo::session {
namespace {

// A loopback port nothing listens on now.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool listening(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return connected;
}

class DeveloperTools : public RunningProgram {
 protected:
  void TearDown() override {
    RunningProgram::TearDown();
    for (const char* name : {"WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_SERVER"})
      ::unsetenv(name);
  }
};

// The program started without WebDriver is the program as it ships: the
// environment cannot open its page to the web inspector.
TEST_F(DeveloperTools, TheEnvironmentOpensNoInspectorServer) {
  const int http_port = free_port(), inspector_port = free_port();
  ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", ("127.0.0.1:" + std::to_string(http_port)).c_str(), 1);
  ::setenv("WEBKIT_INSPECTOR_SERVER", ("127.0.0.1:" + std::to_string(inspector_port)).c_str(), 1);
  start();
  // The window shows once the web view's context exists, which is when the
  // servers would have started listening.
  ProbeAnswer env = invoke(bus, "app_environment");
  ASSERT_TRUE(env.ok) << env.error;
  EXPECT_FALSE(listening(http_port)) << "the inspector's web server";
  EXPECT_FALSE(listening(inspector_port)) << "the inspector's server";
}

}  // namespace
}  // namespace velmo::session
