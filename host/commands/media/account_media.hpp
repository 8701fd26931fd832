#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <shared_mutex>

namespace velmo {

class App;

// Which account the media caches belong to: the count of token changes
// so far. A fetch made before a change never fills a cache after it.
class MediaAccount {
 public:
  std::uint64_t epoch() const { return epoch_.load(); }

  // Runs `keep` (short: a rename into the cache) only while `epoch` is
  // still the account's, and no change can begin meanwhile; answers whether
  // it ran.
  bool keep_if_current(std::uint64_t epoch, const std::function<void()>& keep) {
    std::shared_lock lock(mutex_);
    if (epoch_.load() != epoch) return false;
    keep();
    return true;
  }

  // Starts the next account and runs `forget` (short: a rename out of the
  // way) before any keep can look again: no keep of the old account ends
  // after it.
  void change(const std::function<void()>& forget) {
    std::unique_lock lock(mutex_);
    epoch_.fetch_add(1);
    forget();
  }

 private:
  std::shared_mutex mutex_;
  std::atomic<std::uint64_t> epoch_{0};
};

// The media cache's account at this moment.
std::uint64_t media_account_epoch(App& app);

// Whether media fetched in `epoch` may still be kept.
bool media_account_current(App& app, std::uint64_t epoch);

// Forgets every file of the account that was signed in: the disk cache is
// moved aside at once (and removed on the blocking pool), the chunk store is
// emptied, and downloads in flight keep nothing. A media folder that cannot
// be moved keeps the old account's files where they are: the disk cache is
// off until the folder has been emptied (here, by a later change of account
// or by the clear command).
void forget_account_media(App& app);

// Turns the disk cache on, once its folder holds no file of an account that
// is gone: only while `epoch`, the account when that was found, is still
// the media's account.
void media_cache_on_if_current(App& app, std::uint64_t epoch);

// Takes `dir` as the media folder at start-up. The disk cache stays off
// until the folder is found to be one the program can change: one it
// cannot may hold files an earlier run could not remove at a change of
// account. Then what killed runs left there goes, on the blocking pool.
void open_media_folder(App& app, std::filesystem::path dir);

}  // namespace velmo
