#include "service/credential_store.hpp"

#include <boost/asio/async_result.hpp>

#include "framework/text.hpp"
#include "os/app.hpp"

namespace velmo {
namespace {

namespace asio = boost::asio;

}  // namespace

CredentialLine::~CredentialLine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t CredentialLine::post(std::function<void()> call, bool changes_store) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  std::uint64_t order = next_order_++;
  if (changes_store) last_change_ = order;
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  work_.notify_one();
  return order;
}

void CredentialLine::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !calls_.empty(); });
    if (calls_.empty()) return;
    auto call = std::move(calls_.front());
    calls_.pop_front();
    lock.unlock();
    call();
    lock.lock();
  }
}

Task<Result<std::optional<std::string>>> CredentialLine::read(CredentialStore& store,
                                                              std::string target) {
  using Read = Result<std::optional<std::string>>;
  auto initiation = [this, &store, target](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    ReadDone done = [waiting](Read read) { resume_with(waiting, std::move(read)); };
    std::lock_guard lock(mutex_);
    auto it = pending_reads_.find(target);
    if (it != pending_reads_.end() && it->second->order > last_change_) {
      it->second->waiting.push_back(std::move(done));
      return;
    }
    auto pending = std::make_shared<PendingRead>();
    pending->order = next_order_++;
    pending->waiting.push_back(std::move(done));
    pending_reads_[target] = pending;
    calls_.push_back([this, &store, target, pending] {
      Read read = store.read(target);
      std::vector<ReadDone> waiting;
      {
        std::lock_guard lock(mutex_);
        auto it = pending_reads_.find(target);
        if (it != pending_reads_.end() && it->second == pending) pending_reads_.erase(it);
        waiting = std::move(pending->waiting);
      }
      for (auto& w : waiting) w(read);
    });
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    work_.notify_one();
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Read)>(
      initiation, asio::use_awaitable);
}

Task<Failure> CredentialLine::write(CredentialStore& store, std::string target,
                                    std::string secret) {
  auto initiation = [this, &store, target, secret](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    post([&store, target, secret, waiting] { resume_with(waiting, store.write(target, secret)); },
         true);
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Failure)>(
      initiation, asio::use_awaitable);
}

Task<void> CredentialLine::remove(CredentialStore& store, std::string target) {
  auto initiation = [this, &store, target](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    post(
        [&store, target, waiting] {
          store.remove(target);
          resume_with(waiting, true);
        },
        true);
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(bool)>(initiation,
                                                                           asio::use_awaitable);
}

void CredentialLine::remove_later(CredentialStore& store, std::string target) {
  post([&store, target] { store.remove(target); }, true);
}

std::string credential_target() {
  return CREDENTIAL_TARGET;
}

Task<CredentialRead> read_credential(App& app, std::string target) {
  Result<std::optional<std::string>> read =
      co_await app.state().get<CredentialLine>().read(app.credentials(), std::move(target));
  if (!read.ok()) co_return CredentialRead{std::nullopt, read.error()};
  if (!read.value()) co_return CredentialRead{};
  co_return CredentialRead{utf8_lossy(*read.value()), std::nullopt};
}

Task<std::optional<std::string>> read_token(App& app) {
  CredentialRead read = co_await read_credential(app, credential_target());
  // An unreadable store counts as no token: the request goes out without one.
  if (!read.ok() || !read.text || read.text->empty()) co_return std::nullopt;
  // A token goes into a header line: a CR, LF or any byte outside visible
  // ASCII could add lines of its own, so such a token is never sent.
  if (!is_visible_ascii(*read.text)) co_return std::nullopt;
  co_return std::move(read.text);
}

namespace {

void token_changed(App& app, const std::string& target) {
  if (target == CREDENTIAL_TARGET && app.state().has<TokenChanges>())
    app.state().get<TokenChanges>().notify(app);
}

}  // namespace

Task<Failure> write_credential(App& app, std::string target, std::string token) {
  Failure error =
      co_await app.state().get<CredentialLine>().write(app.credentials(), target, std::move(token));
  if (!error) token_changed(app, target);
  co_return error;
}

Task<void> delete_credential(App& app, std::string target) {
  co_await app.state().get<CredentialLine>().remove(app.credentials(), target);
  token_changed(app, target);
}

void forget_credential(App& app, std::string target) {
  app.state().get<CredentialLine>().remove_later(app.credentials(), target);
  token_changed(app, target);
}

}  // namespace velmo
