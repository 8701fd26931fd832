#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

#include "commands/media/waiting_line.hpp"
#include "framework/runtime.hpp"
#include "framework/scheme.hpp"

namespace velmo {

// How many media requests and background downloads are served at once: a
// page's worth of pictures goes at once, behind a slow service too. One
// being served holds two descriptors at most (a connection to the service,
// a cache file or the file it writes), so that together they stay far
// below the process's limit (a third of the usual soft limit of 1,024 at
// most), whatever a page asks for.
inline constexpr std::size_t MEDIA_SERVED_MAX = 128;
// The most that wait for their turn; one more is turned away at once.
inline constexpr std::size_t MEDIA_WAITING_MAX = 16384;
// A burst that made this many wait gives its memory back once it is over.
inline constexpr std::size_t MEDIA_BURST_MIN = 256;

// MEDIA_ADMISSION: who is served now. The others wait in line, first come
// first served, holding no descriptor and no buffer; a request the web view
// lets go of leaves the line at once.
class MediaAdmission : public std::enable_shared_from_this<MediaAdmission> {
 public:
  explicit MediaAdmission(std::size_t served_max = MEDIA_SERVED_MAX,
                          std::size_t waiting_max = MEDIA_WAITING_MAX)
      : served_max_(served_max), waiting_max_(waiting_max) {}
  MediaAdmission(const MediaAdmission&) = delete;
  MediaAdmission& operator=(const MediaAdmission&) = delete;

  // Being served: the place goes to the next in line when this goes.
  class Place {
   public:
    explicit Place(std::shared_ptr<MediaAdmission> admission) : admission_(std::move(admission)) {}
    ~Place() { admission_->leave(); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    std::shared_ptr<MediaAdmission> admission_;
  };

  struct Entry {
    std::shared_ptr<Place> place;  // null when turned away or let go of
    bool line_full = false;        // turned away: too many wait already
  };
  // A place once one is free. A request that `life` says has gone leaves
  // the line at once, without one.
  Task<Entry> enter(std::shared_ptr<RequestLife> life = nullptr);

  std::size_t served() const;
  std::size_t waiting() const;
  // The most ever served at once.
  std::size_t peak() const;

 private:
  void leave();

  const std::size_t served_max_;
  const std::size_t waiting_max_;
  mutable std::mutex mutex_;
  std::size_t served_ = 0;
  std::size_t peak_ = 0;
  // The most that waited at once since the line was last empty.
  std::size_t burst_ = 0;
  std::list<std::shared_ptr<LineWaiter>> waiters_;
};

}  // namespace velmo
