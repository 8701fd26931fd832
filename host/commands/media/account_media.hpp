#pragma once

#include <atomic>
#include <cstdint>

namespace velmo {

class App;

// Which account the media caches belong to: the count of token changes
// so far. A fetch made before a change never fills a cache after it.
class MediaAccount {
 public:
  std::uint64_t epoch() const { return epoch_.load(); }
  void advance() { epoch_.fetch_add(1); }

 private:
  std::atomic<std::uint64_t> epoch_{0};
};

// The media cache's account at this moment.
std::uint64_t media_account_epoch(App& app);

// Whether media fetched in `epoch` may still be kept.
bool media_account_current(App& app, std::uint64_t epoch);

// Forgets every file of the account that was signed in: the disk cache and
// the chunk store are emptied, and downloads in flight keep nothing.
void forget_account_media(App& app);

}  // namespace velmo
