// A saved file opened with its default program: the program starts as a
// child of this one, with the descriptor limit this one was given rather
// than the one it raised for itself.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "os/files.hpp"
#include "os/linux/desktop.hpp"
#include "support/temp_dir.hpp"

namespace velmo::transfer {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OpenedFile, ItsProgramStartsWithTheDescriptorLimitTheProgramWasGiven) {
  const char* data = g_getenv("XDG_DATA_HOME");
  const char* config = g_getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(data && config && g_getenv("VELMO_INNER_SESSION"))
      << "runs inside the private test session";
  testing::TempDir dir;
  // The default program of plain text here reports the limit it started with.
  const fs::path report = dir.path() / "limit.txt";
  const fs::path program = dir.path() / "report-limit.sh";
  std::ofstream(program) << "#!/bin/sh\nulimit -n > '" << report.string() << ".new'\nmv '"
                         << report.string() << ".new' '" << report.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(fs::path(data) / "applications");
  std::ofstream(fs::path(data) / "applications" / "limit-report.desktop")
      << "[Desktop Entry]\nType=Application\nName=Limit report\nExec=" << program.string()
      << " %f\nMimeType=text/plain;\n";
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "mimeapps.list")
      << "[Default Applications]\ntext/plain=limit-report.desktop\n";

  // A desktop session's limit, which the program raises at its start.
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  ASSERT_GT(was.rlim_max, 512u) << "no room to raise the limit";
  rlimit session = was;
  session.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);
  os::raise_open_files_limit();
  rlimit raised{};
  ::getrlimit(RLIMIT_NOFILE, &raised);
  EXPECT_EQ(raised.rlim_cur, was.rlim_max);

  const fs::path letter = dir.path() / "letter.txt";
  std::ofstream(letter) << "Dear team";
  std::optional<Failure> answer;
  linux_host::LinuxDesktop().open_file(letter, [&](Failure f) { answer = f; });
  for (int i = 0; i < 3000 && (!answer || !fs::exists(report)); ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::setrlimit(RLIMIT_NOFILE, &was);
  ASSERT_TRUE(answer.has_value()) << "the open never answered";
  EXPECT_EQ(*answer, std::nullopt);
  ASSERT_TRUE(fs::exists(report)) << "the file's program never ran";
  EXPECT_EQ(read_file(report), "512\n");
}

}  // namespace
}  // namespace velmo::transfer
