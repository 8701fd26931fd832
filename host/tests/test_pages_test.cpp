// The automation-only folder of test pages on the app origin.
#include "framework/test_pages.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace velmo {
namespace {

namespace fs = std::filesystem;

class TestPages : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velmo-test-pages-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "pages" / "assets");
    write(root_ / "pages" / "index.html", "<!doctype html><title>t</title>");
    write(root_ / "pages" / "assets" / "a.js", "export {};");
    write(root_ / "secret.txt", "outside");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  std::string pages() const { return (root_ / "pages").string(); }
  fs::path root_;
};

std::string header(const SchemeResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "";
}

TEST_F(TestPages, ServesFilesUnderThePrefixWithThePagePolicy) {
  auto page = serve_test_page(pages(), "/_test/index.html", production_csp());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!doctype html><title>t</title>");
  EXPECT_EQ(header(*page, "Content-Type"), "text/html");
  EXPECT_NE(header(*page, "Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  auto script = serve_test_page(pages(), "/_test/assets/a.js", production_csp());
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "export {};");
  EXPECT_EQ(header(*script, "Content-Security-Policy"), "");
}

TEST_F(TestPages, LeavesOtherPathsToTheAssetTable) {
  EXPECT_FALSE(serve_test_page(pages(), "/index.html", production_csp()));
  EXPECT_FALSE(serve_test_page(pages(), "/_testing/index.html", production_csp()));
  EXPECT_FALSE(serve_test_page("", "/_test/index.html", production_csp()));
}

TEST_F(TestPages, NeverLeavesTheFolder) {
  for (const char* path : {"/_test/../secret.txt", "/_test/assets/../../secret.txt",
                           "/_test/nope.html", "/_test/assets", "/_test/"}) {
    auto answer = serve_test_page(pages(), path, production_csp());
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
  fs::create_symlink(root_ / "secret.txt", root_ / "pages" / "link.txt");
  EXPECT_EQ(serve_test_page(pages(), "/_test/link.txt", production_csp())->status, 404);
}

}  // namespace
}  // namespace velmo
