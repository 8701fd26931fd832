// The program as it ships (`make run`'s build: no automation, no test
// seams), started in a private desktop session against the seeded stand-in
// and watched only from outside: its window as a screen reader reads it,
// the stand-in's request log, its Downloads folder, its processes and its
// exit status. The file itself is read for what only the test build may
// carry.
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "accessible_tree.hpp"
#include "tests/shell/session.hpp"
#include "tests/support/plain_http.hpp"
#include "tests/support/stand_in_process.hpp"

namespace velmo::session {
namespace {

// Where the program as it ships finds the service: its build's API base.
constexpr int kServicePort = 4100;

// Whether `file` holds `text`, or, for a long text, any 48 bytes of it in a
// row: the compiler may lay a long constant out in pieces.
bool carries(const std::string& file, const std::string& text) {
  constexpr size_t kPiece = 48;
  auto holds = [&](std::string_view piece) {
    return ::memmem(file.data(), file.size(), piece.data(), piece.size()) != nullptr;
  };
  if (text.size() <= kPiece) return holds(text);
  for (size_t at = 0; at + kPiece <= text.size(); at += 8)
    if (holds(std::string_view(text).substr(at, kPiece))) return true;
  return false;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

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

// The processes of this session (they share its network namespace) that
// run one of the program's images, this test's own aside.
std::vector<std::string> program_processes() {
  // As the kernel names them: the first 15 bytes of the program's name.
  static const std::set<std::string> images = {"brask-velmo", "WebKitWebProces", "WebKitNetworkPr"};
  std::vector<std::string> found;
  const auto own_net = std::filesystem::path("/proc/self/ns/net");
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (!std::filesystem::equivalent(entry.path() / "ns/net", own_net, error) || error) continue;
    std::string comm = read_file(entry.path() / "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // A process that has ended but is not yet reaped runs nothing.
    const std::string stat = read_file(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
    if (images.count(comm)) found.push_back(pid + " " + comm);
  }
  return found;
}

// The stand-in's request log, or an empty array when it cannot be read.
nlohmann::json request_log(int port) {
  auto answer = velmo::testing::plain_exchange(
      "GET", "http://127.0.0.1:" + std::to_string(port) + "/_control/requests", std::nullopt, {},
      10);
  auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || !parsed.is_object() || !parsed["data"].is_array())
    return nlohmann::json::array();
  return parsed["data"];
}

bool logged(int port, const std::string& path, int status) {
  for (const auto& entry : request_log(port))
    if (entry.value("path", "") == path && entry.value("status", 0) == status) return true;
  return false;
}

// The stand-in's answer to a control request: its "data", or null.
nlohmann::json control(const std::string& path, const nlohmann::json& body) {
  auto answer = velmo::testing::plain_exchange(
      "POST", "http://127.0.0.1:" + std::to_string(kServicePort) + "/_control" + path, body.dump(),
      {"Content-Type: application/json"}, 30);
  auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
  if (answer.status != 200 || !parsed.is_object()) return nullptr;
  return parsed["data"];
}

// Whether the window shows an element of that role and name, in any letter
// case (the page's styles set some texts in capitals).
bool shows(pid_t pid, const std::string& role, const std::string& name) {
  for (const Element& e : elements_of(pid))
    if (e.role == role && g_ascii_strcasecmp(e.name.c_str(), name.c_str()) == 0) return true;
  return false;
}

// What the window shows, for a failure's message.
std::string described(pid_t pid) {
  std::string out;
  for (const Element& e : elements_of(pid))
    if (!e.name.empty()) out += "\n  " + e.role + " \"" + e.name + "\"";
  return out.empty() ? " nothing" : out;
}

// The entries of a folder, by name.
std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(folder, error))
    names.push_back(e.path().filename());
  return names;
}

class ShippedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("VELMO_INNER_SESSION")) << "run under with-session.sh";
    stand_in = std::make_unique<velmo::testing::StandInProcess>(
        std::vector<std::string>{"--port", std::to_string(kServicePort)});
    ASSERT_EQ(stand_in->port(), kServicePort);
  }

  // Starts the program and waits for its window titled "Velmo" to show.
  void start(std::vector<std::string> args = {}) {
    program = std::make_unique<Program>(std::move(args));
    ASSERT_TRUE(wait_until([&] {
      return program->exited() || (window = windows.find(program->pid(), "Velmo")) != 0;
    }));
    ASSERT_FALSE(program->exited()) << "the program ended during start-up";
    ASSERT_TRUE(wait_until([&] { return windows.viewable(window); }));
  }

  // A token the service no longer knows, as a signed-out session leaves it:
  // the page asks the service about it and shows the sign-in screen.
  static void store_stale_token() { store_token("stale-token"); }

  // Where the program keeps the token, as a finished sign-in leaves it.
  static void store_token(const std::string& token) {
    FILE* store =
        ::popen("secret-tool store --label='Brask Velmo' service BraskVelmo/auth_token", "w");
    ASSERT_TRUE(store);
    std::fputs(token.c_str(), store);
    ASSERT_EQ(::pclose(store), 0);
  }

  // Ends the program as a session's end does, and waits for it to end.
  void end_session() {
    ::kill(program->pid(), SIGTERM);
    ASSERT_TRUE(program->wait_exit());
  }

  // Nothing of the program is left running.
  static void nothing_left() {
    std::vector<std::string> left;
    EXPECT_TRUE(wait_until([&] { return (left = program_processes()).empty(); }))
        << "still running: " << ::testing::PrintToString(left);
  }

  std::unique_ptr<velmo::testing::StandInProcess> stand_in;
  // Before the program starts, so that it publishes its window there.
  AccessibilityBus accessibility;
  std::unique_ptr<Program> program;
  X11Windows windows;
  unsigned long window = 0;
};

// The README's first command ends here: the window of the program as it
// ships shows the sign-in screen, whose session check reached the stand-in.
// A session's end (SIGTERM at logout) then quits it with 0.
TEST_F(ShippedProgram, ShowsTheSignInScreenAndEndsWithTheSession) {
  ASSERT_TRUE(accessibility.running());
  store_stale_token();
  start();
  // The page ran, asked the host to check the stored session, and the host
  // carried it to the service, which no longer knows the token.
  ASSERT_TRUE(wait_until([&] { return logged(kServicePort, "/api/auth/get-session", 401); }));
  // And it shows the sign-in screen: its heading and its button.
  ASSERT_TRUE(wait_until([&] {
    return shows(program->pid(), "heading", "Squad up.") &&
           shows(program->pid(), "push button", "Continue");
  })) << "the window shows:"
      << described(program->pid());
  // For a person to look at (ImageMagick's grab of the window).
  std::system(("import -window " + std::to_string(window) + " shipped-sign-in.png").c_str());

  end_session();
  EXPECT_EQ(program->exit_code(), std::optional<int>(0)) << "it died of the signal";
  nothing_left();
}

// A session that ends while a download runs quits the program in order, as
// "Quit Velmo" does: the download stops and its part file goes with it,
// which no abrupt end would do.
TEST_F(ShippedProgram, QuitsInOrderWhenTheSessionEndsDuringADownload) {
  ASSERT_TRUE(accessibility.running());
  const nlohmann::json signed_in = control("/sign-in", {{"email", "ana@velmo.test"}});
  ASSERT_TRUE(signed_in.is_object());
  store_token(signed_in["token"].get<std::string>());
  // A file in #general, the conversation a first start shows, that comes
  // slowly enough to be in flight when the session ends.
  gchar* bytes =
      g_base64_encode(reinterpret_cast<const guchar*>(std::string(1 << 20, 'v').data()), 1 << 20);
  const nlohmann::json file =
      control("/as/u-ben/file",
              {{"channelId", "c-general"}, {"name", "harbour-log.bin"}, {"bytes", bytes}});
  g_free(bytes);
  ASSERT_TRUE(file.is_object());
  ASSERT_TRUE(control("/faults", {{"path", "/api/workspaces/ws-harbour/chat/messages/" +
                                               file["id"].get<std::string>() + "/file"},
                                  {"bytesPerSecond", 16384}})
                  .is_object());
  // A user's home has a Downloads folder.
  const std::filesystem::path downloads = std::filesystem::path(std::getenv("HOME")) / "Downloads";
  std::filesystem::create_directories(downloads);
  start();

  ASSERT_TRUE(wait_until([&] {
    return press_button_near(program->pid(), "harbour-log.bin", "Download");
  })) << "the window shows:"
      << described(program->pid());
  const std::filesystem::path part = downloads / "harbour-log.bin.braskvelmo-part";
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(part); }))
      << "the download never started";

  end_session();
  EXPECT_EQ(program->exit_code(), std::optional<int>(0)) << "it died of the signal";
  EXPECT_EQ(entries(downloads), std::vector<std::string>{}) << "the part file was left";
  nothing_left();
}

// The environment cannot open the page of the program as it ships to the
// web inspector.
TEST_F(ShippedProgram, TheEnvironmentOpensNoInspectorServer) {
  const int http_port = free_port(), inspector_port = free_port();
  ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", ("127.0.0.1:" + std::to_string(http_port)).c_str(), 1);
  ::setenv("WEBKIT_INSPECTOR_SERVER", ("127.0.0.1:" + std::to_string(inspector_port)).c_str(), 1);
  store_stale_token();
  start();
  // The page's first call to the service comes after the web view's context
  // exists, which is when the servers would have started listening.
  ASSERT_TRUE(wait_until([&] { return logged(kServicePort, "/api/auth/get-session", 401); }));
  EXPECT_FALSE(listening(http_port)) << "the inspector's web server";
  EXPECT_FALSE(listening(inspector_port)) << "the inspector's server";
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
}

// WebDriver cannot drive it: asked to allow automation, it says no and ends
// without a window.
TEST_F(ShippedProgram, RefusesAutomation) {
  Program refused({"--automation"});
  ASSERT_TRUE(refused.wait_exit());
  EXPECT_EQ(refused.exit_code(), std::optional<int>(2));
  EXPECT_EQ(windows.find(refused.pid(), "Velmo"), 0ul);
}

// What only the test build may carry, each found in the test build's own
// program so that this list cannot go stale: the stand-in's release key,
// the automation commands and options, the command probe, the page's test
// scripts, the start-up marks and the environment's test knobs.
TEST(ShippedFile, CarriesNeitherTheTestKeyNorATestSeam) {
  const std::string shipped = read_file(VELMO_PROGRAM);
  const std::string test_build = read_file(VELMO_TEST_PROGRAM);
  ASSERT_FALSE(shipped.empty());
  ASSERT_FALSE(test_build.empty());
  const std::vector<std::string> markers = {
      VELMO_TEST_UPDATER_PUBKEY,
      "plugin:automation|",
      "--automation-ca=",
      "--test-pages=",
      "--test-site=",
      "com.torvane.velmo.CommandProbe",
      "VELMO_COMMAND_PROBE",
      "__VELMO_SOUNDS__",
      "VELMO_BENCH_READY_FD",
      "VELMO_TEST_STALL_MS",
      "VELMO_TEST_UPLOAD_IDLE_MS",
      "VELMO_NO_MOCK_MICROPHONE",
      "VELMO_TEST_RATE_WINDOW_MS",
  };
  for (const std::string& marker : markers) {
    EXPECT_TRUE(carries(test_build, marker)) << "the test build lacks " << marker;
    EXPECT_FALSE(carries(shipped, marker)) << "the shipped program carries " << marker;
  }
}

}  // namespace
}  // namespace velmo::session
