#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/updates/settings.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "tests/fake_app.hpp"

namespace velmo::updates::testing {

// Stands in for the running program: a file in a folder of the test's own.
// The program starts it again only once it has quit, which a test sees as
// the quit it asked for (UpdateRig::install).
class FakeProgramImage : public ProgramImage {
 public:
  explicit FakeProgramImage(std::filesystem::path file) : file_(std::move(file)) {}
  std::filesystem::path file() const override { return file_; }
  std::string start_again() override { return "(not started in tests)"; }

 private:
  std::filesystem::path file_;
};

// The program 0.4.1 in a folder of its own, the stand-in's release feed,
// and the update commands between them.
class UpdateRig : public ::testing::Test {
 protected:
  void SetUp() override;

  // Offers `version` with the given package bytes (or the last ones).
  nlohmann::json offer(const std::string& version, const std::string* package = nullptr,
                       bool tamper = false, const std::string& notes = "What is new.");
  // Scripts a fault on a path of the release directory.
  int fault(const std::string& file, nlohmann::json spec);
  std::string release_path(const std::string& file) const;
  std::string package_path(const std::string& version) const;

  Reply check();
  // The install's answer; kRestarting when it quit the program to start the
  // new one in its place instead, which it never answers.
  Reply install();
  Reply changelog();
  static constexpr const char* kRestarting = "(quit to start the new program)";

  // The "update:progress" payloads so far.
  std::vector<nlohmann::json> progress();
  std::string program_bytes() const;
  // The names in the program's folder.
  std::vector<std::string> folder_entries() const;
  // The untouched state: the old bytes, nothing else in the folder, no quit.
  void expect_untouched();

  transfer::testing::StandIn stand_in;
  transfer::testing::TempDir folder;    // the program's own
  transfer::testing::TempDir packages;  // what the stand-in is given to serve
  velmo::testing::FakeApp app;
  std::filesystem::path program;
  std::string old_program;
  std::shared_ptr<FakeProgramImage> image;
  UpdaterSettings* settings = nullptr;
};

}  // namespace velmo::updates::testing
