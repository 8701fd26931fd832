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
  // ShowItems answers only this long after it was called.
  void answer_after(unsigned milliseconds);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace velmo::transfer::testing
