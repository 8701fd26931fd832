#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/result.hpp"

namespace velmo {

// One desktop notification as the page asked for it.
struct Notice {
  std::string title;
  std::string body;
};

// What becomes of a shown notice; called on the main thread.
struct NoticeEvents {
  // The user chose the notice; the token (empty when none came) lets the
  // window take the focus.
  std::function<void(const std::string& activation_token)> activated;
  // The notice went away: dismissed, expired, never shown, or its server left.
  std::function<void()> closed;
  // The desktop's answer to showing it, once, before anything else: no
  // failure when the notification service took it; else why not, as a
  // sentence for the user (no service on this desktop) or the service's own
  // refusal.
  std::function<void(const Failure&)> answered;
};

// What the notifier answers when the desktop has no notification service.
inline constexpr char NO_NOTIFICATION_SERVICE[] =
    "No notification was shown: this desktop has no notification service running.";

// The desktop's notification service. Main thread only.
class Notifier {
 public:
  using Id = std::uint64_t;
  virtual ~Notifier() = default;
  // Shows a notice without waiting for the desktop; one that cannot be shown
  // is answered with why and ends with `closed`.
  virtual Id show(const Notice& notice, NoticeEvents events) = 0;
  // Takes a notice away; nothing when it is already gone. No event follows.
  virtual void close(Id id) = 0;
  // Answers, once and on the main thread, whether the desktop can show
  // notices now: whether anything owns its notification service or would
  // be started for it.
  virtual void check_service(std::function<void(bool)> answer) = 0;
};

}  // namespace velmo
