#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace velmo {

class App;
class CredentialStore;

// The secret-store entry holding the service token.
inline constexpr char CREDENTIAL_TARGET[] = "BraskVelmo/auth_token";

// What a read of the credential store gives: the stored text (absent when
// there is no such entry), or the failure's message.
struct CredentialRead {
  std::optional<std::string> text;
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

// The application's calls to its secret store, one at a time on a thread of
// their own: a call may wait on the store (an unlock prompt nobody answers)
// without holding up any command that does not need it. Reads asked while
// an earlier read is still to come share its answer, unless a write or a
// delete was asked in between.
class CredentialLine {
 public:
  CredentialLine() = default;
  // Finishes the calls already asked, then ends its thread.
  ~CredentialLine();
  CredentialLine(const CredentialLine&) = delete;
  CredentialLine& operator=(const CredentialLine&) = delete;

  Task<Result<std::optional<std::string>>> read(CredentialStore& store, std::string target);
  Task<Failure> write(CredentialStore& store, std::string target, std::string secret);
  Task<void> remove(CredentialStore& store, std::string target);
  // Asks for the removal and goes on at once.
  void remove_later(CredentialStore& store, std::string target);

 private:
  using ReadDone = std::function<void(Result<std::optional<std::string>>)>;
  struct PendingRead {
    std::uint64_t order;
    std::vector<ReadDone> waiting;
  };

  // Runs `call` on the line's thread, after every call asked before it.
  std::uint64_t post(std::function<void()> call, bool changes_store);
  void run();

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::function<void()>> calls_;
  std::map<std::string, std::shared_ptr<PendingRead>> pending_reads_;
  std::uint64_t next_order_ = 1, last_change_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // started with the first call
};

// A fresh copy of the token's target name.
std::string credential_target();

// The stored text, decoded as UTF-8 with invalid sequences replaced.
Task<CredentialRead> read_credential(App& app, std::string target);

// The token: absent when nothing is stored, the store cannot be read (an
// unlock that did not happen included), or the stored text is empty or holds
// a byte outside visible ASCII. Never cached: every call asks the store.
Task<std::optional<std::string>> read_token(App& app);

// Stores the token's bytes, replacing any earlier entry; the failure's
// message ("write_credential failed: ...") or nothing on success.
Task<Failure> write_credential(App& app, std::string target, std::string token);

// Removes the entry; never fails.
Task<void> delete_credential(App& app, std::string target);
// The same for the main thread, which does not wait for it.
void forget_credential(App& app, std::string target);

// What runs whenever the stored token is replaced or deleted (sign-in,
// sign-out, a session forgotten), so that what the old account could see
// goes with it, whoever asked for the change.
class TokenChanges {
 public:
  explicit TokenChanges(std::function<void(App&)> on_change) : on_change_(std::move(on_change)) {}
  void notify(App& app) const {
    if (on_change_) on_change_(app);
  }

 private:
  std::function<void(App&)> on_change_;
};

}  // namespace velmo
