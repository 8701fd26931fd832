#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/transfer/chunk_channel.hpp"
#include "framework/http_client.hpp"
#include "framework/runtime.hpp"
#include "service/api_reply.hpp"

namespace velmo::transfer {

// How an upload's request ended.
struct UploadResult {
  enum class Kind { reply, failure, aborted } kind = Kind::aborted;
  ApiReply reply;
  std::string message;
};

// The handle of one upload's request task: await it or abort it.
class UploadTask {
 public:
  UploadTask();
  // Stops the request at once and drops its body with the channel's receiver.
  void abort() const;
  // Waits (without holding a thread) until the task has ended.
  Task<UploadResult> wait() const;

  // Ties the handle to its request before the task starts.
  void attach(std::shared_ptr<HttpControl> control, std::function<void()> close_receiver) const;
  // Used by the task itself when it ends.
  void finish(UploadResult result) const;
  bool aborted() const;
  // True for another handle of the same task.
  bool same_as(const UploadTask& other) const { return state_ == other.state_; }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::function<void(UploadResult)>> waiting;
    std::optional<UploadResult> result;
    bool aborted = false;
    std::shared_ptr<HttpControl> control;
    std::function<void()> close_receiver;
  };
  std::shared_ptr<State> state_;
};

// Where the service holds an upload's bytes until its file is posted, and
// what asking it to let them go takes (the page's own cancel sends the same
// DELETE). Only an upload to the service has one.
struct PendingOnService {
  std::string url;
  std::optional<std::string> token;
  HttpSettings client;
};

struct UploadEntry {
  ChunkSender sender;
  UploadTask task;
  // `upload_finish` has ended the body and waits for the answer; the entry
  // stays so that an abort can still stop the request.
  bool finishing = false;
  std::shared_ptr<const PendingOnService> on_service;
};

// Running streamed uploads by id. Its lock is held for one lookup, insert,
// removal or copy, never across a wait.
struct UploadTasks {
  std::mutex mutex;
  std::map<std::string, UploadEntry> entries;
};
extern UploadTasks UPLOAD_TASKS;

// Ids the page aborted, until it forgets them.
struct AbortedUploads {
  std::mutex mutex;
  std::vector<std::string> ids;
};
extern AbortedUploads ABORTED_UPLOADS;

// Adds the mark unless the id already has one.
void mark_aborted(const std::string& id);
// Removes every mark of the id.
void forget_aborted(const std::string& id);
bool is_aborted(const std::string& id);

}  // namespace velmo::transfer
