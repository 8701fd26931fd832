// The downloads in flight, so that quitting can stop them all.
#include "commands/transfer/running_downloads.hpp"

#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace velmo::transfer {
namespace {

// The downloads in flight: how to stop each, and its part file.
class RunningDownloads {
 public:
  struct Entry {
    std::shared_ptr<HttpControl> control;
    std::filesystem::path part;
  };
  std::uint64_t add(Entry entry) {
    std::lock_guard lock(mutex_);
    running_.emplace(next_, std::move(entry));
    return next_++;
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    running_.erase(id);
  }
  std::map<std::uint64_t, Entry> take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(running_, {});
  }

 private:
  std::mutex mutex_;
  std::map<std::uint64_t, Entry> running_;
  std::uint64_t next_ = 1;
};

RunningDownloads& running_downloads() {
  static RunningDownloads downloads;
  return downloads;
}

}  // namespace

RunningDownload::RunningDownload(std::shared_ptr<HttpControl> control, std::filesystem::path part)
    : id_(running_downloads().add({std::move(control), std::move(part)})) {}

RunningDownload::~RunningDownload() {
  running_downloads().remove(id_);
}

void end_every_download() {
  for (auto& [id, download] : running_downloads().take_all()) {
    download.control->cancel();
    ::unlink(download.part.c_str());
  }
}

}  // namespace velmo::transfer
