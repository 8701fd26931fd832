#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tests/fake_app.hpp"

namespace velmo::testing {

// A FakeApp whose secret store may be read by several tasks at once.
class MediaTestApp : public FakeApp {
 public:
  CredentialStore& credentials() override { return store_; }
  void set_token(std::optional<std::string> token);

 private:
  struct LockedStore : CredentialStore {
    std::mutex mutex;
    std::map<std::string, std::string> items;
    std::optional<std::string> read(const std::string& target) override;
    void write(const std::string& target, const std::string& secret) override;
    void remove(const std::string& target) override;
  } store_;
};

// A fresh media folder under the system's temporary folder for each test.
class MediaDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The App of media tasks: it outlives every background download, as the
  // program's does.
  static MediaTestApp& app();

  std::filesystem::path root_;
  std::filesystem::path dir_;  // the media folder (not created yet)
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velmo::testing
