#include "framework/scheme.hpp"

#include <algorithm>
#include <cstring>

namespace velmo {

bool RequestLife::gone() const {
  std::lock_guard lock(mutex_);
  return gone_;
}

std::uint64_t RequestLife::on_gone(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (!gone_) {
      const std::uint64_t id = next_id_++;
      callbacks_.emplace(id, std::move(fn));
      return id;
    }
  }
  fn();
  return 0;
}

void RequestLife::forget(std::uint64_t id) {
  std::function<void()> dropped;  // let go of after the lock is left
  std::lock_guard lock(mutex_);
  if (auto it = callbacks_.find(id); it != callbacks_.end()) {
    dropped = std::move(it->second);
    callbacks_.erase(it);
  }
}

void RequestLife::let_go() {
  std::map<std::uint64_t, std::function<void()>> callbacks;
  {
    std::lock_guard lock(mutex_);
    if (gone_) return;
    gone_ = true;
    callbacks.swap(callbacks_);
  }
  for (auto& [id, fn] : callbacks) fn();
}

namespace {

class MemoryBody : public BodyStream {
 public:
  explicit MemoryBody(std::string bytes) : bytes_(std::move(bytes)) {}
  void read(char* out, std::size_t max, Done done) override {
    const std::size_t n = std::min(max, bytes_.size() - at_);
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    done(n == 0 ? Status::end : Status::data, n);
  }
  bool cancel_read() override { return false; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::shared_ptr<BodyStream> memory_body(std::string bytes) {
  return std::make_shared<MemoryBody>(std::move(bytes));
}

}  // namespace velmo
