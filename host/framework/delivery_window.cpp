#include "framework/delivery_window.hpp"

#include <algorithm>

namespace velmo {

bool DeliveryWindow::fits_locked(std::uint64_t bytes) const {
  // A piece larger than the whole window goes alone.
  return in_flight_ == 0 || in_flight_ + bytes <= capacity_;
}

void DeliveryWindow::take_locked(const std::shared_ptr<Page>& page, std::uint64_t bytes) {
  in_flight_ += bytes;
  peak_ = std::max(peak_, in_flight_);
  page->handed_ += bytes;
  owing_.emplace(page.get(), page);
}

void DeliveryWindow::grant_locked(std::list<std::function<void()>>& out) {
  while (!waiters_.empty() && fits_locked(waiters_.front().bytes)) {
    Waiter& next = waiters_.front();
    take_locked(next.page, next.bytes);
    out.push_back(std::move(next.go));
    waiters_.pop_front();
  }
}

void DeliveryWindow::probe_locked(const std::shared_ptr<Page>& page, Probes& out) {
  if (page->unprobed_ == 0) return;
  const bool due = page->unprobed_ >= probe_every_;
  if (!due && (waiters_.empty() || page->probes_out_ > 0)) return;
  ++page->probes_out_;
  out.emplace_back(page, page->unprobed_);
  page->unprobed_ = 0;
}

void DeliveryWindow::probe_all_if_waiting_locked(Probes& out) {
  if (waiters_.empty()) return;
  for (const auto& [key, page] : owing_) probe_locked(page, out);
}

void DeliveryWindow::send(Probes probes) {
  for (auto& [page, bytes] : probes) {
    std::weak_ptr<DeliveryWindow> window = weak_from_this();
    page->probe_([window, page = page, bytes = bytes] {
      if (auto alive = window.lock()) alive->confirmed(page, bytes);
    });
  }
}

std::uint64_t DeliveryWindow::hand_over(const std::shared_ptr<Page>& page, std::uint64_t bytes,
                                        std::function<void()> go) {
  Probes probes;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty() && fits_locked(bytes)) {
      take_locked(page, bytes);
    } else {
      id = next_id_++;
      waiters_.push_back(Waiter{id, page, bytes, std::move(go)});
      probe_all_if_waiting_locked(probes);
    }
  }
  send(std::move(probes));
  if (id == 0) go();
  return id;
}

bool DeliveryWindow::withdraw(std::uint64_t id) {
  std::list<std::function<void()>> granted;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(waiters_.begin(), waiters_.end(),
                           [id](const Waiter& w) { return w.id == id; });
    if (it == waiters_.end()) return false;
    const bool first = it == waiters_.begin();
    waiters_.erase(it);
    // The ones behind it may fit now.
    if (first) grant_locked(granted);
  }
  for (auto& go : granted) go();
  return true;
}

void DeliveryWindow::sent(const std::shared_ptr<Page>& page, std::uint64_t bytes) {
  Probes probes;
  {
    std::lock_guard lock(mutex_);
    bytes = std::min(bytes, page->handed_);
    page->handed_ -= bytes;
    page->unprobed_ += bytes;
    probe_locked(page, probes);
  }
  send(std::move(probes));
}

void DeliveryWindow::confirmed(const std::shared_ptr<Page>& page, std::uint64_t bytes) {
  std::list<std::function<void()>> granted;
  Probes probes;
  {
    std::lock_guard lock(mutex_);
    in_flight_ -= std::min(in_flight_, bytes);
    if (page->probes_out_ > 0) --page->probes_out_;
    if (page->handed_ == 0 && page->unprobed_ == 0 && page->probes_out_ == 0)
      owing_.erase(page.get());
    grant_locked(granted);
    probe_all_if_waiting_locked(probes);
  }
  send(std::move(probes));
  for (auto& go : granted) go();
}

std::uint64_t DeliveryWindow::in_flight() const {
  std::lock_guard lock(mutex_);
  return in_flight_;
}

std::uint64_t DeliveryWindow::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

std::size_t DeliveryWindow::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace velmo
