#pragma once

#include <mutex>
#include <set>
#include <string>

#include "framework/runtime.hpp"

namespace velmo {

class App;

// MEDIA_INFLIGHT: the files whose background download is running, behind a
// lock of its own under which nothing can fail.
class MediaInflight {
 public:
  // False when the path was already there.
  bool add(const std::string& media_path);
  void remove(const std::string& media_path);
  bool contains(const std::string& media_path);
  std::size_t size();

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> paths_;
};

// After a range answer from memory: starts one background download of the
// whole file when it is small enough, not on disk and not already being
// downloaded. True when it started one.
bool run_download_trigger(App& app, const std::string& media_path);

// The background download of a whole file into the disk cache; leaves
// MEDIA_INFLIGHT when it ends, whatever happened.
Task<void> prefetch_media(App& app, std::string media_path);

}  // namespace velmo
