#include <gtest/gtest.h>

#include <fstream>

#include "commands/transfer/download.hpp"
#include "support/temp_dir.hpp"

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
  DownloadTarget target = download_target(dir.path(), GetParam().given);
  EXPECT_EQ(target.path, dir.path() / GetParam().saved);
  EXPECT_TRUE(target.reserved);
  EXPECT_TRUE(fs::exists(target.path));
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
  EXPECT_EQ(download_target(dir.path(), "photos").path, dir.path() / "photos (1)");
}

TEST(DownloadTarget, TwoChoicesOfOneNameNeverShareIt) {
  testing::TempDir dir;
  DownloadTarget first = download_target(dir.path(), "report.pdf");
  DownloadTarget second = download_target(dir.path(), "report.pdf");
  EXPECT_EQ(first.path, dir.path() / "report.pdf");
  EXPECT_EQ(second.path, dir.path() / "report (1).pdf");
}

TEST(DownloadTarget, ThePlaceholderCannotBeRun) {
  testing::TempDir dir;
  DownloadTarget target = download_target(dir.path(), "tool");
  auto perms = fs::status(target.path).permissions();
  EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
}

TEST(PartFile, AppendsItsSuffixToTheName) {
  EXPECT_EQ(part_file_path("/d/report.pdf"), fs::path("/d/report.pdf.braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/README"), fs::path("/d/README.braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/archive.tar (1).gz"),
            fs::path("/d/archive.tar (1).gz.braskvelmo-part"));
  EXPECT_EQ(part_file_path("/d/report."), fs::path("/d/report..braskvelmo-part"));
}

}  // namespace
}  // namespace velmo::transfer
