#pragma once

// The web view reads a response body as fast as its reads complete and
// queues every piece for the page's process inside this one, whether or not
// that process keeps up: nothing there makes the reader wait. So the program
// paces it itself. A read completes only while the bytes handed to all pages,
// and not yet seen to have reached them, fit in one window; a page confirms
// what it has taken by answering a probe sent behind those bytes, through
// the same channel. Probes follow each other without waiting for answers,
// so the window opens again as the page takes the bytes, a probe's worth at
// a time, and the page never runs dry while the window waits on one answer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace velmo {

// What may be on its way to the pages at once, and how much is sent on to
// one page before it is asked to confirm it.
inline constexpr std::uint64_t PAGE_DELIVERY_WINDOW = 16ull << 20;
inline constexpr std::uint64_t PAGE_PROBE_EVERY = PAGE_DELIVERY_WINDOW / 16;

class DeliveryWindow : public std::enable_shared_from_this<DeliveryWindow> {
 public:
  // Asks a page to confirm what was handed to it: `confirmed` runs once, on
  // any thread, when everything handed over before the probe has reached it
  // (or the page has gone).
  using Probe = std::function<void(std::function<void()> confirmed)>;

  // One page that bodies are handed to.
  class Page {
   public:
    explicit Page(Probe probe) : probe_(std::move(probe)) {}

   private:
    friend class DeliveryWindow;
    Probe probe_;
    // Guarded by the window's lock. Bytes in flight go from one to the next.
    std::uint64_t handed_ = 0;    // given to the web view, not yet sent on
    std::uint64_t unprobed_ = 0;  // sent on since the last probe
    std::size_t probes_out_ = 0;  // asked, not yet answered
  };

  explicit DeliveryWindow(std::uint64_t capacity = PAGE_DELIVERY_WINDOW,
                          std::uint64_t probe_every = PAGE_PROBE_EVERY)
      : capacity_(capacity), probe_every_(probe_every) {}
  DeliveryWindow(const DeliveryWindow&) = delete;
  DeliveryWindow& operator=(const DeliveryWindow&) = delete;

  // Hands `bytes` over to `page`: `go` runs once they fit in the window, at
  // once and on this thread when they do now (then 0 is returned), else
  // later on the thread that made room, first come first served. Returns the
  // id that `withdraw` takes.
  std::uint64_t hand_over(const std::shared_ptr<Page>& page, std::uint64_t bytes,
                          std::function<void()> go);
  // True when the hand-over was still waiting: its `go` never runs.
  bool withdraw(std::uint64_t id);
  // The web view has sent `bytes` handed over to `page` on towards it (it
  // asked for more, or let the body go): a probe sent from now on is behind
  // them. Probes go out from here, and when a hand-over waits.
  void sent(const std::shared_ptr<Page>& page, std::uint64_t bytes);

  std::uint64_t capacity() const { return capacity_; }
  // Handed over and not yet confirmed.
  std::uint64_t in_flight() const;
  // The most ever in flight at once.
  std::uint64_t peak() const;
  std::size_t waiting() const;

 private:
  struct Waiter {
    std::uint64_t id;
    std::shared_ptr<Page> page;
    std::uint64_t bytes;
    std::function<void()> go;
  };
  using Probes = std::list<std::pair<std::shared_ptr<Page>, std::uint64_t>>;

  bool fits_locked(std::uint64_t bytes) const;
  void take_locked(const std::shared_ptr<Page>& page, std::uint64_t bytes);
  // Grants the waiters at the front that fit; their `go`s go to `out`.
  void grant_locked(std::list<std::function<void()>>& out);
  // Probes `page` for what it was sent since its last probe once that is
  // the window's probe size; also for less while hand-overs wait and no
  // probe of the page is out (an answer of one that is out makes room too).
  void probe_locked(const std::shared_ptr<Page>& page, Probes& out);
  // While hand-overs wait, every page that can be probed is.
  void probe_all_if_waiting_locked(Probes& out);
  void send(Probes probes);
  void confirmed(const std::shared_ptr<Page>& page, std::uint64_t bytes);

  const std::uint64_t capacity_;
  const std::uint64_t probe_every_;
  mutable std::mutex mutex_;
  std::uint64_t in_flight_ = 0;
  std::uint64_t peak_ = 0;
  std::uint64_t next_id_ = 1;
  std::list<Waiter> waiters_;
  // Pages with bytes in flight, kept while they owe a confirmation.
  std::map<Page*, std::shared_ptr<Page>> owing_;
};

}  // namespace velmo
