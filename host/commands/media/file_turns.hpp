#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "commands/media/waiting_line.hpp"
#include "framework/runtime.hpp"
#include "framework/scheme.hpp"

namespace velmo {

// Who may fetch a file from the service into the disk cache: one at a time
// for each media path, so the first whole-file request fills the cache and
// the next finds it there, and no two writers share a file's temporary name.
// A waiting coroutine holds no thread and no memory; a request the web view
// lets go of leaves the queue at once.
class MediaFileTurns : public std::enable_shared_from_this<MediaFileTurns> {
 public:
  // Ends the turn when it goes.
  class Turn {
   public:
    Turn(std::shared_ptr<MediaFileTurns> turns, std::string path)
        : turns_(std::move(turns)), path_(std::move(path)) {}
    ~Turn() { turns_->leave(path_); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    std::shared_ptr<MediaFileTurns> turns_;
    std::string path_;
  };

  // nullptr when `life`'s request is let go of before its turn comes.
  Task<std::unique_ptr<Turn>> enter(std::string media_path,
                                    std::shared_ptr<RequestLife> life = nullptr);

  // The turn at once, or nullptr when someone has it.
  std::unique_ptr<Turn> try_enter(const std::string& media_path);

  std::size_t waiting() const;
  bool busy(const std::string& media_path) const;

 private:
  struct Waiter : LineWaiter {
    std::string path;
  };
  void leave(const std::string& media_path);

  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> busy_;
  std::list<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace velmo
