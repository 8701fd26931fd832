#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/transfer/reveal.hpp"
#include "os/linux/desktop.hpp"
#include "support/file_manager_stub.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace velmo::transfer {
namespace {

namespace fs = std::filesystem;
using testing::json_call;
using testing::outcome;

// Reveal through the real desktop layer, with a file manager of our own on
// this test's private session bus.
class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    downloads = root.path() / "Downloads";
    fs::create_directory(downloads);
    app.desktop_.downloads_folder = downloads;
    app.desktop_in_use = &desktop;
  }
  // Runs the command on this thread, which serves the main loop meanwhile,
  // as the program's main thread does.
  Reply reveal(const fs::path& p, bool* answered_at_once = nullptr) {
    std::optional<Reply> answer;
    file_reveal(app, json_call("file_reveal", {{"path", p.string()}}),
                [&](Reply r) { answer = std::move(r); });
    if (answered_at_once) *answered_at_once = answer.has_value();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answer && std::chrono::steady_clock::now() < deadline)
      g_main_context_iteration(nullptr, TRUE);
    return answer.value_or(Reply::failure("no answer"));
  }
  static std::string uri(const fs::path& p) { return "file://" + p.string(); }

  testing::TempDir root;
  fs::path downloads;
  velmo::testing::FakeApp app;
  linux_host::LinuxDesktop desktop;
  testing::FileManagerStub file_manager;
};

TEST_F(RevealTest, ShowsASavedFileSelectedInItsFolder) {
  std::ofstream(downloads / "report.pdf") << "x";
  EXPECT_EQ(outcome(reveal(downloads / "report.pdf")), "ok null");
  EXPECT_EQ(file_manager.shown(), std::vector<std::string>{uri(downloads / "report.pdf")});
}

// The main thread never waits for the file manager: the command returns at
// once and answers once the file manager has.
TEST_F(RevealTest, TheMainLoopRunsOnWhileTheFileManagerTakesItsTime) {
  std::ofstream(downloads / "report.pdf") << "x";
  file_manager.answer_after(1500);
  int ticks = 0;
  guint ticker = g_timeout_add(
      50, [](gpointer n) -> gboolean { return ++*static_cast<int*>(n), G_SOURCE_CONTINUE; },
      &ticks);
  bool at_once = true;
  EXPECT_EQ(outcome(reveal(downloads / "report.pdf", &at_once)), "ok null");
  g_source_remove(ticker);
  EXPECT_FALSE(at_once);
  EXPECT_GE(ticks, 3) << "the main loop stood still while the file manager answered";
}

TEST_F(RevealTest, ShowsTheDownloadsFolderItself) {
  EXPECT_EQ(outcome(reveal(downloads)), "ok null");
  EXPECT_EQ(file_manager.shown(), std::vector<std::string>{uri(downloads)});
}

TEST_F(RevealTest, RefusesWhatIsGoneOrOutsideTheFolder) {
  fs::create_directory(root.path() / "Downloads2");
  std::ofstream(root.path() / "Downloads2" / "x.pdf") << "x";
  std::ofstream(root.path() / "outside.pdf") << "x";
  fs::create_symlink(root.path() / "outside.pdf", downloads / "link.pdf");
  std::ofstream(downloads / "gone.pdf") << "x";
  fs::remove(downloads / "gone.pdf");
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {downloads / "gone.pdf", "That file is no longer there."},
      {root.path() / "Downloads2" / "x.pdf", "Not a file Brask Velmo saved."},
      {downloads / ".." / "outside.pdf", "Not a file Brask Velmo saved."},
      {downloads / "link.pdf", "Not a file Brask Velmo saved."},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(reveal(c.path)), "error: " + c.error) << c.path;
  EXPECT_TRUE(file_manager.shown().empty());
}

TEST(DownloadsFolder, ComesFromTheUsersDirectories) {
  const char* home = g_getenv("HOME");
  const char* config = g_getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(home && config && g_getenv("VELMO_INNER_SESSION"))
      << "runs inside the private test session";
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved\"\n";
  g_reload_user_special_dirs_cache();
  EXPECT_EQ(linux_host::LinuxDesktop().downloads(), fs::path(home) / "Saved");
}

TEST(IsWithin, ComparesWholeComponents) {
  EXPECT_TRUE(is_within("/home/a/Downloads/x", "/home/a/Downloads"));
  EXPECT_TRUE(is_within("/home/a/Downloads", "/home/a/Downloads"));
  EXPECT_TRUE(is_within("/home/a/Downloads/x", "/home/a/Downloads/"));
  EXPECT_FALSE(is_within("/home/a/Downloads2/x", "/home/a/Downloads"));
  EXPECT_FALSE(is_within("/home/a", "/home/a/Downloads"));
}

}  // namespace
}  // namespace velmo::transfer
