#include "commands/transfer/upload_registry.hpp"

#include <algorithm>

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velmo::transfer {

UploadTasks UPLOAD_TASKS;
AbortedUploads ABORTED_UPLOADS;

UploadTask::UploadTask() : state_(std::make_shared<State>()) {}

void UploadTask::abort() const {
  std::shared_ptr<HttpControl> control;
  std::function<void()> close_receiver;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->result) return;  // already over: nothing to stop
    state_->aborted = true;
    control = state_->control;
    close_receiver = state_->close_receiver;
  }
  if (control) control->cancel();
  if (close_receiver) close_receiver();
}

Task<UploadResult> UploadTask::wait() const {
  auto initiation = [state = state_](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    std::optional<UploadResult> ended;
    {
      std::lock_guard lock(state->mutex);
      if (state->result)
        ended = state->result;
      else
        state->waiting.push_back([waiting](UploadResult r) { resume_with(waiting, r); });
    }
    if (ended) resume_with(waiting, *ended);
  };
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                 void(UploadResult)>(initiation,
                                                                     boost::asio::use_awaitable);
}

void UploadTask::attach(std::shared_ptr<HttpControl> control,
                        std::function<void()> close_receiver) const {
  std::lock_guard lock(state_->mutex);
  state_->control = std::move(control);
  state_->close_receiver = std::move(close_receiver);
}

void UploadTask::finish(UploadResult result) const {
  std::vector<std::function<void(UploadResult)>> waiting;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->aborted) result = UploadResult{};
    state_->result = result;
    state_->control.reset();
    state_->close_receiver = nullptr;
    waiting.swap(state_->waiting);
  }
  for (auto& w : waiting) w(result);
}

bool UploadTask::aborted() const {
  std::lock_guard lock(state_->mutex);
  return state_->aborted;
}

void mark_aborted(const std::string& id) {
  std::lock_guard lock(ABORTED_UPLOADS.mutex);
  auto& ids = ABORTED_UPLOADS.ids;
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void forget_aborted(const std::string& id) {
  std::lock_guard lock(ABORTED_UPLOADS.mutex);
  auto& ids = ABORTED_UPLOADS.ids;
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

bool is_aborted(const std::string& id) {
  std::lock_guard lock(ABORTED_UPLOADS.mutex);
  const auto& ids = ABORTED_UPLOADS.ids;
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace velmo::transfer
