#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "commands/shell/tray.hpp"
#include "commands/transfer/download.hpp"
#include "commands/transfer/file_name.hpp"
#include "commands/transfer/saved_file.hpp"
#include "framework/quit.hpp"
#include "framework/text.hpp"
#include "os/linux/desktop.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

namespace velmo::transfer {
namespace {

namespace fs = std::filesystem;
using testing::json_call;
using testing::outcome;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One stand-in for the whole suite; each test gets its own Downloads folder.
class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stand_in = new testing::StandIn();
    token = new std::string(stand_in->sign_in());
    file = new std::string(1000000, '\0');
    for (std::size_t i = 0; i < file->size(); ++i) (*file)[i] = static_cast<char>(i * 13 % 256);
    file_path = new std::string(store("data.pdf", *file));
    script_path = new std::string(store("notes.txt", "#!/bin/sh\necho hello\n"));
  }
  static void TearDownTestSuite() { delete stand_in; }

  // Posts `bytes` as a message file; answers its API path.
  static std::string store(const std::string& name, const std::string& bytes) {
    const std::string chat = "/api/workspaces/ws-harbour/chat";
    Json up = stand_in->data("POST", chat + "/channels/c-general/uploads",
                             {{"name", name}, {"size", bytes.size()}}, *token);
    stand_in->request("PUT", chat + "/uploads/" + up["token"].get<std::string>(), bytes, *token,
                      "application/octet-stream");
    Json m = stand_in->data("POST", chat + "/channels/c-general/uploads/complete",
                            {{"token", up["token"]}}, *token);
    return "/workspaces/ws-harbour/chat/messages/" + m["id"].get<std::string>() + "/file";
  }

  void SetUp() override {
    desktop = testing::use_test_settings(app, downloads.path());
    app.use_service(stand_in->api_base());
    app.credentials_.items[CREDENTIAL_TARGET] = *token;
    stand_in->request("DELETE", "/_control/faults");
  }

  Reply save(const std::string& path, const std::string& name, bool open = false,
             const std::string& id = "d1") {
    return velmo::testing::run(file_save(
        app, json_call("file_save",
                       {{"downloadId", id}, {"path", path}, {"fileName", name}, {"open", open}})));
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const Json& e : testing::events_named(app, "download:progress"))
      out.emplace_back(e["sent"], e["total"]);
    return out;
  }

  static inline testing::StandIn* stand_in = nullptr;
  static inline std::string *token, *file, *file_path, *script_path;
  velmo::testing::FakeApp app;
  testing::TempDir downloads;
  velmo::testing::FakeDesktop* desktop = nullptr;
};

TEST_F(DownloadTest, SavesUnderTheSafeNameWithProgressToTheDeclaredSize) {
  Reply r = save(*file_path, "data.pdf");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, (downloads.path() / "data.pdf").string());
  EXPECT_TRUE(read_file(downloads.path() / "data.pdf") == *file);
  EXPECT_EQ(listing(downloads.path()), std::vector<std::string>{"data.pdf"});
  auto perms = fs::status(downloads.path() / "data.pdf").permissions();
  EXPECT_EQ(perms & fs::perms::owner_exec, fs::perms::none);

  auto events = progress();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, 1000000u);
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].second, 1000000u);
    if (i + 1 < events.size()) EXPECT_GE(events[i].first - last, 262144u);
    last = events[i].first;
  }
  EXPECT_TRUE(desktop->calls().empty());
}

TEST_F(DownloadTest, AnUndeclaredSizeReportsTotalZeroInSteps) {
  stand_in->fault({{"path", "/api" + *file_path}, {"noContentLength", true}});
  Reply r = save(*file_path, "data.pdf");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(read_file(downloads.path() / "data.pdf") == *file);
  std::uint64_t last = 0;
  for (auto [sent, total] : progress()) {
    EXPECT_EQ(total, 0u);
    EXPECT_GE(sent - last, 262144u);
    last = sent;
  }
  EXPECT_FALSE(progress().empty());
}

// The system's own error of the write that failed, read on the thread
// where it failed, and nothing left on disk. A file size limit fails the
// write as a full disk does.
TEST_F(DownloadTest, AFailedWriteAnswersTheSystemsError) {
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Reply r = save(*file_path, "data.pdf");
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(outcome(r), "error: File too large (os error 27)");
  // Neither the final name nor the part file: what was written is no file,
  // and nothing later would take its space back.
  EXPECT_TRUE(listing(downloads.path()).empty());
}

TEST_F(DownloadTest, ARefusedFileCreatesNothing) {
  stand_in->fault({{"path", "/api" + *file_path}, {"status", 403}});
  EXPECT_EQ(outcome(save(*file_path, "data.pdf")), "error: That file is not available.");
  EXPECT_TRUE(listing(downloads.path()).empty());
  EXPECT_TRUE(progress().empty());
}

TEST_F(DownloadTest, RefusesPathsOutsideTheApiAndReportsUnreachableService) {
  EXPECT_EQ(outcome(save("//evil/x", "a.txt")), "error: Not a Torvane API path.");
  EXPECT_EQ(outcome(save("/files/../x", "a.txt")), "error: Not a Torvane API path.");
  int closed_port;
  {
    testing::TestServer gone;
    closed_port = gone.port();
  }
  app.use_service("http://127.0.0.1:" + std::to_string(closed_port) + "/api");
  EXPECT_EQ(outcome(save(*file_path, "a.txt")),
            "error: Could not reach Torvane. Check your connection.");
  EXPECT_TRUE(listing(downloads.path()).empty());
}

TEST_F(DownloadTest, WithoutADownloadsFolderNothingIsSaved) {
  testing::use_test_settings(app, std::nullopt);
  EXPECT_EQ(outcome(save(*file_path, "data.pdf")), "error: No Downloads folder.");
}

TEST_F(DownloadTest, SimultaneousDownloadsOfOneNameGetTheirOwnFiles) {
  std::vector<std::future<Reply>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(testing::start(file_save, app,
                                  json_call("file_save", {{"downloadId", "d" + std::to_string(i)},
                                                          {"path", *file_path},
                                                          {"fileName", "data.pdf"},
                                                          {"open", false}})));
  std::set<std::string> paths;
  for (auto& run : runs) {
    Reply r = run.get();
    ASSERT_TRUE(r.ok) << r.error;
    paths.insert(r.value.get<std::string>());
  }
  EXPECT_EQ(paths.size(), 4u);
  EXPECT_EQ(listing(downloads.path()),
            (std::vector<std::string>{"data (1).pdf", "data (2).pdf", "data (3).pdf", "data.pdf"}));
  for (const auto& p : paths) EXPECT_TRUE(read_file(p) == *file) << p;
}

TEST_F(DownloadTest, OpeningShowsRunnableFilesInsteadOfRunningThem) {
  struct Case {
    std::string path, name, call;
  } cases[] = {
      {*file_path, "report.pdf", "open "},
      {*script_path, "notes.txt", "show "},  // a script by its first line
      {*script_path, "run.sh", "show "},
      {*script_path, "app.desktop", "show "},
  };
  for (const auto& c : cases) {
    Reply r = save(c.path, c.name, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(desktop->calls().back(), c.call + r.value.get<std::string>()) << c.name;
  }
}

TEST_F(DownloadTest, InstallersAndDiskImagesAreShownNotOpened) {
  for (const char* name :
       {"tool.deb", "tool.rpm", "app.flatpak", "app.flatpakref", "app.snap", "Tool.AppImage",
        "setup.run", "disk.ISO", "card.img", "flathub.flatpakrepo", "tool-1.0-1-x86_64.pkg.tar.zst",
        "tool-1.0-1-any.PKG.TAR.XZ", "tool-1.0_1.x86_64.xbps", "tool_1.0_all.ipk", "app.apk",
        "Setup.msi", "Installer.pkg", "disk.dmg"}) {
    Reply r = save(*file_path, name, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(desktop->calls().back(), "show " + r.value.get<std::string>()) << name;
  }
  // Extensions that a program installs into itself when it opens them, and
  // app bundles.
  for (const char* name :
       {"Writer.oxt", "ext.crx", "tool.vsix", "App.msixbundle", "App.AppxBundle"}) {
    Reply r = save(*file_path, name, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(desktop->calls().back(), "show " + r.value.get<std::string>()) << name;
  }
}

TEST(InstallerNames, PackagesByTheirExtensionOnly) {
  struct Case {
    const char* name;
    bool installer;
  } cases[] = {
      {"tool.pkg.tar", true},
      {"tool.pkg.tar.zst", true},
      {"tool.pkg.tar.gz", true},
      {"notes.pkg.tar.zst.txt", false},
      {"x.pkg.target", false},
      {"repo.flatpakrepo", true},
      {"report.pdf", false},
      {"archive.tar.zst", false},
      {"deb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_installer_extension(c.name), c.installer) << c.name;
}

TEST_F(DownloadTest, AHardLinkAtThePartNameIsNeverWrittenThrough) {
  testing::TempDir outside;
  const fs::path secret = outside.path() / "secret.txt";
  std::ofstream(secret) << "keep me";
  fs::create_hard_link(secret, downloads.path() / "data.pdf.braskvelmo-part");
  Reply r = save(*file_path, "data.pdf");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_file(secret), "keep me");
  EXPECT_TRUE(read_file(downloads.path() / "data.pdf") == *file);
}

TEST_F(DownloadTest, LongNamesAreShortenedKeepingTheExtension) {
  std::string stem;
  for (int i = 0; i < 120; ++i) stem += "Ã©";  // 240 bytes of "é"
  for (int copy = 0; copy < 2; ++copy) {
    Reply r = save(*file_path, stem + ".pdf");
    ASSERT_TRUE(r.ok) << r.error;
    std::string name = fs::path(r.value.get<std::string>()).filename().string();
    EXPECT_LE(name.size() + std::string(".braskvelmo-part").size(), 255u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    EXPECT_EQ(name.substr(0, 100), stem.substr(0, 100));
    EXPECT_EQ(utf8_lossy(name), name) << "cut inside a character";
  }
  EXPECT_EQ(listing(downloads.path()).size(), 2u);
}

TEST_F(DownloadTest, BidirectionalControlsLeaveSavedNames) {
  Reply r = save(*file_path, "\u202Egnp.exe");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, (downloads.path() / "gnp.exe").string());
  for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067",
                           "\u2068", "\u2069", "\u200E", "\u200F", "\u061C"})
    EXPECT_EQ(safe_file_name(std::string("a") + mark + "b.txt"), "ab.txt") << mark;
}

TEST_F(DownloadTest, ABodyShortOfItsLengthOrResetIsAnErrorAndLeavesNothing) {
  for (Json fault :
       {Json{{"resetAfter", 300000}}, Json{{"resetAfter", 300000}, {"noContentLength", true}},
        Json{{"breakAfter", 300000}}}) {
    stand_in->request("DELETE", "/_control/faults");
    fault["path"] = "/api" + *file_path;
    stand_in->fault(fault);
    EXPECT_EQ(outcome(save(*file_path, "data.pdf")), "error: The download was cut off. Try again.")
        << fault;
    EXPECT_TRUE(listing(downloads.path()).empty()) << fault;
  }
}

TEST_F(DownloadTest, ABodyShorterThanTheMessagesFileIsCutOff) {
  struct Case {
    const char* how;
    Json fault;
    std::uint64_t size;
    bool whole;
  } cases[] = {
      {"closed early without a length",
       {{"noContentLength", true}, {"breakAfter", 300000}},
       1000000,
       false},
      {"whole without a length", {{"noContentLength", true}}, 1000000, true},
      {"declared and sent shorter than the file", Json::object(), 1000001, false},
      {"declared and whole", Json::object(), 1000000, true},
      {"a size the page does not know", {{"noContentLength", true}}, 0, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.how);
    stand_in->request("DELETE", "/_control/faults");
    for (const auto& name : listing(downloads.path())) fs::remove(downloads.path() / name);
    if (!c.fault.empty()) {
      c.fault["path"] = "/api" + *file_path;
      stand_in->fault(c.fault);
    }
    Json args = {{"downloadId", "d1"},
                 {"path", *file_path},
                 {"fileName", "data.pdf"},
                 {"open", true},
                 {"size", c.size}};
    Reply r = velmo::testing::run(file_save(app, json_call("file_save", args)));
    if (c.whole) {
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(read_file(downloads.path() / "data.pdf") == *file);
    } else {
      EXPECT_EQ(outcome(r), "error: The download was cut off. Try again.");
      EXPECT_TRUE(listing(downloads.path()).empty()) << "neither the part file nor the name";
    }
  }
  // Only the whole files were opened.
  EXPECT_EQ(desktop->calls().size(), 3u);
}

// A download is whole at its declared size and not a byte past it: more
// fails it, with nothing left on disk, as soon as it comes.
TEST_F(DownloadTest, BytesPastTheDeclaredSizeFailTheDownload) {
  struct Case {
    const char* how;
    Json fault;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {"an answer without end", {{"endless", true}}, 1000000},
      {"an answer without end and a smaller file", {{"endless", true}}, 4096},
      {"a whole answer without a length, longer than the file",
       {{"noContentLength", true}},
       999999},
      {"a declared length longer than the file", Json::object(), 999999},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.how);
    stand_in->request("DELETE", "/_control/faults");
    if (!c.fault.empty()) {
      c.fault["path"] = "/api" + *file_path;
      stand_in->fault(c.fault);
    }
    Json args = {
        {"downloadId", c.how}, {"path", *file_path}, {"fileName", "data.pdf"}, {"open", true}};
    if (c.size) args["size"] = *c.size;
    auto run = testing::start(file_save, app, json_call("file_save", args));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "a download without end never ends";
    EXPECT_EQ(outcome(run.get()), "error: The download was longer than its file. Try again.");
    EXPECT_TRUE(listing(downloads.path()).empty()) << "neither the part file nor the name";
    // Nothing past the file was counted as written.
    for (const Json& e : testing::events_named(app, "download:progress"))
      if (e["id"] == c.how) EXPECT_LE(e["sent"].get<std::uint64_t>(), *c.size);
  }
  EXPECT_TRUE(desktop->calls().empty());
}

TEST_F(DownloadTest, AStalledBodyEndsTheDownload) {
  ::setenv("VELMO_TEST_STALL_MS", "1000", 1);
  stand_in->fault({{"path", "/api" + *file_path}, {"stallAfter", 300000}});
  auto run = testing::start(
      file_save, app,
      json_call(
          "file_save",
          {{"downloadId", "d1"}, {"path", *file_path}, {"fileName", "data.pdf"}, {"open", false}}));
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "a stalled download never ends";
  EXPECT_EQ(outcome(run.get()), "error: The download was cut off. Try again.");
  EXPECT_TRUE(listing(downloads.path()).empty());
  ::unsetenv("VELMO_TEST_STALL_MS");
}

// Quitting, from the tray or to start an updated program, waits for no
// download, and leaves no part file of one behind.
TEST_F(DownloadTest, QuittingEndsADownloadInFlightWithoutItsPartFile) {
  struct Case {
    const char* how;
    std::function<void(App&)> quit;
  } cases[] = {
      {"Quit Velmo", [](App& a) { on_tray_menu(a, "quit"); }},
      {"an update's restart", restart_velmo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    stand_in->request("DELETE", "/_control/faults");
    stand_in->fault({{"path", "/api" + *file_path}, {"bytesPerSecond", 100000}});
    app.events.clear();
    auto run = testing::start(file_save, app,
                              json_call("file_save", {{"downloadId", "d1"},
                                                      {"path", *file_path},
                                                      {"fileName", "data.pdf"},
                                                      {"open", false}}));
    while (progress().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(listing(downloads.path()), std::vector<std::string>{"data.pdf.braskvelmo-part"});
    c.quit(app);
    EXPECT_TRUE(listing(downloads.path()).empty());
    EXPECT_EQ(app.exit_code, 0);
    EXPECT_FALSE(run.get().ok);
    EXPECT_TRUE(listing(downloads.path()).empty());
    app.exit_code.reset();
  }
}

TEST(RunsWhenOpened, TellsProgramsAndScriptsFromDocuments) {
  testing::TempDir dir;
  linux_host::LinuxDesktop desktop;
  struct Case {
    std::string name, content;
    bool executable_bit, runs;
  } cases[] = {
      {"letter.txt", "Dear team", false, false},
      {"photo.png", "\x89PNG\r\n\x1a\n", false, false},
      {"tool.txt", "plain", true, true},
      {"tool.pdf",
       "\x7f"
       "ELF\x02\x01\x01",
       false, true},
      {"script.txt", "#!/usr/bin/env python3\n", false, true},
      {"install.sh", "echo hi\n", false, true},
      {"launcher.desktop", "[Desktop Entry]\nExec=x\n", false, true},
      {"setup.exe", "MZ\x90", false, true},
      {"app.py", "print(1)\n", false, true},
      // Packages and repositories by their type, whatever their name.
      {"tool.bin", std::string("!<arch>\ndebian-binary   1 0 0 100644 4 `\n2.0\n"), false, true},
      {"tool.dat", std::string("\xed\xab\xee\xdb\x03\x00", 6), false, true},
      {"flathub", "[Flatpak Repo]\nTitle=Flathub\nUrl=https://x/repo/\n", false, true},
      {"archive.tar.gz", std::string("\x1f\x8b\x08\x00", 4), false, false},
      {"photos.zip", "PK\x03\x04", false, false},
  };
  for (const auto& c : cases) {
    fs::path p = dir.path() / c.name;
    std::ofstream(p, std::ios::binary) << c.content;
    if (c.executable_bit) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(runs_when_opened(desktop, p), c.runs) << c.name;
  }
}

}  // namespace
}  // namespace velmo::transfer
