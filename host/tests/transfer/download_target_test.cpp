#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "commands/transfer/download_target.hpp"
#include "support/temp_dir.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::transfer {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  std::string given;
  std::vector<std::string> present;
  std::string saved;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "\"" << c.given << "\"";
}

class DownloadTargetTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DownloadTargetTest, ChoosesSafeFreeName) {
  testing::TempDir dir;
  for (const auto& name : GetParam().present) std::ofstream(dir.path() / name) << "x";
  Result<DownloadTarget> target = download_target(dir.path(), GetParam().given);
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_EQ(target.value().path(), dir.path() / GetParam().saved);
  // Only the part file holds the name; nothing carries the name itself yet.
  EXPECT_TRUE(fs::exists(target.value().part()));
  EXPECT_FALSE(fs::exists(target.value().path()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DownloadTargetTest,
    ::testing::Values(NameCase{"a/b:c?.txt", {}, "a_b_c_.txt"},
                      NameCase{"tab\there.txt", {}, "tab_here.txt"},
                      NameCase{"..hidden.txt", {}, "hidden.txt"}, NameCase{"   ", {}, "file"},
                      NameCase{"...", {}, "file"}, NameCase{"report.", {}, "report."},
                      NameCase{"report.pdf", {"report.pdf"}, "report (1).pdf"},
                      NameCase{"report.pdf", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
                      NameCase{"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
                      NameCase{"README", {"README"}, "README (1)"},
                      NameCase{" .env", {".env"}, ".env (1)"}, NameCase{"<>|*\"\\", {}, "______"},
                      NameCase{"bell\x7f\xc2\x85.txt", {}, "bell__.txt"},
                      NameCase{"\xe2\x80\x83name\xe2\x80\x83", {}, "name"}));

TEST(DownloadTarget, AFolderTakesTheNameToo) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "photos");
  EXPECT_EQ(download_target(dir.path(), "photos").value().path(), dir.path() / "photos (1)");
}

TEST(DownloadTarget, TwoChoicesOfOneNameNeverShareIt) {
  testing::TempDir dir;
  Result<DownloadTarget> first = download_target(dir.path(), "report.pdf");
  Result<DownloadTarget> second = download_target(dir.path(), "report.pdf");
  EXPECT_EQ(first.value().path(), dir.path() / "report.pdf");
  EXPECT_EQ(second.value().path(), dir.path() / "report (1).pdf");
}

// An entry at the part name (a left-over, or a link to a file elsewhere) is
// never opened: the name stays free and the part file takes the next counter.
TEST(DownloadTarget, AnEntryAtThePartNameIsLeftAlone) {
  testing::TempDir dir;
  const fs::path left = dir.path() / "report.pdf.braskvelmo-part";
  std::ofstream(left) << "half of it";
  fs::permissions(left, fs::perms::owner_all);
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "report.pdf.1.braskvelmo-part");
  Result<DownloadTarget> target = download_target(dir.path(), "report.pdf");
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_EQ(target.value().path(), dir.path() / "report.pdf");
  EXPECT_EQ(target.value().part(), dir.path() / "report.pdf.2.braskvelmo-part");
  EXPECT_EQ(fs::file_size(target.value().part()), 0u);
  EXPECT_EQ(fs::file_size(left), 10u);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
  // A part file cannot be run, whatever the one beside it could.
  auto perms = fs::status(target.value().part()).permissions();
  EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
  // The name stays held while its download runs.
  EXPECT_EQ(download_target(dir.path(), "report.pdf").value().path(),
            dir.path() / "report (1).pdf");
}

TEST(DownloadTarget, TheFileTakesTheNextFreeNameWhenItsOwnWasTaken) {
  testing::TempDir dir;
  Result<DownloadTarget> target = download_target(dir.path(), "report.pdf");
  ASSERT_TRUE(target.ok());
  ASSERT_EQ(::write(target.value().fd(), "ours", 4), 4);
  // Something else took the name while the download ran.
  std::ofstream(dir.path() / "report.pdf") << "theirs";
  ASSERT_EQ(target.value().close(), std::nullopt);
  ASSERT_EQ(target.value().move_into_place(), std::nullopt);
  EXPECT_EQ(target.value().path(), dir.path() / "report (1).pdf");
  std::ifstream theirs(dir.path() / "report.pdf"), ours(dir.path() / "report (1).pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ours), {}), "ours");
  EXPECT_FALSE(fs::exists(target.value().part()));
}

TEST(PartFile, AppendsItsSuffixToTheName) {
  EXPECT_EQ(part_file_path("/d/report.pdf"), fs::path("/d/report.pdf.braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/README"), fs::path("/d/README.braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/archive.tar (1).gz"),
            fs::path("/d/archive.tar (1).gz.braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/report."), fs::path("/d/report..braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/report.pdf", 3), fs::path("/d/report.pdf.3.braskvelmo-part"));
}

}  // namespace
}  // namespace velmo::transfer
