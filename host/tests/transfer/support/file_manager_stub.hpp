#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmo::transfer::testing {

// org.freedesktop.FileManager1 on the session bus, recording ShowItems.
class FileManagerStub {
 public:
  FileManagerStub();
  ~FileManagerStub();
  std::vector<std::string> shown();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace velmo::transfer::testing
