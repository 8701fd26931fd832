#pragma once

#include <mutex>
#include <set>
#include <string>

namespace velmo {

class App;

// MEDIA_INFLIGHT: the files whose background download is running, behind a
// lock of its own that counts as broken once a task failed holding it.
class MediaInflight {
 public:
  // False when the path was already there or the set is broken.
  bool add(const std::string& media_path);
  void remove(const std::string& media_path);
  bool contains(const std::string& media_path);
  std::size_t size();

#ifdef VELMO_TEST_BUILD
  // Makes a task fail while it holds the lock.
  void break_for_testing();
#endif

 private:
  std::mutex mutex_;
  bool broken_ = false;
  std::set<std::string> paths_;
};

// After a range answer from memory: starts one background download of the
// whole file when it is small enough, not on disk and not already being
// downloaded. True when it started one.
bool run_download_trigger(App& app, const std::string& media_path);

// The background download of a whole file into the disk cache; leaves
// MEDIA_INFLIGHT when it ends, whatever happened.
void prefetch_media(App& app, const std::string& media_path);

}  // namespace velmo
