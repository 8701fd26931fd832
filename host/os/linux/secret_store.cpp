#include "os/linux/secret_store.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmo::linux_host {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.torvane.velmo.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// Failures name the store's operation as the rest of the program knows it,
// followed by the Secret Service's own text.
std::string failure(const char* operation, GError*& error) {
  std::string message =
      std::string(operation) +
      " failed: " + (error && error->message && *error->message ? error->message : "unknown error");
  g_clear_error(&error);
  return message;
}

// Cancels the call it is handed to once `limit` has passed, unless the call
// ended first: libsecret then dismisses a pending unlock prompt and fails.
class CallLimit {
 public:
  explicit CallLimit(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watch_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, limit, [this] { return done_; }))
            g_cancellable_cancel(cancellable_);
        }) {}
  ~CallLimit() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    watch_.join();
    g_object_unref(cancellable_);
  }
  CallLimit(const CallLimit&) = delete;
  CallLimit& operator=(const CallLimit&) = delete;
  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;  // last: it reads the members above
};

}  // namespace

Result<std::optional<std::string>> SecretServiceStore::read(const std::string& target) {
  using Read = Result<std::optional<std::string>>;
  GError* error = nullptr;
  CallLimit limit(limit_);
  SecretValue* value = secret_password_lookup_binary_sync(schema(), limit.cancellable(), &error,
                                                          "service", target.c_str(), nullptr);
  if (error) {
    if (value) secret_value_unref(value);
    return Read::failure(failure("read_credential", error));
  }
  if (!value) return Read::ok(std::nullopt);
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Exactly the stored bytes: no terminator, no trimming.
  std::string secret = bytes && length ? std::string(bytes, length) : std::string();
  secret_value_unref(value);
  return Read::ok(std::move(secret));
}

Failure SecretServiceStore::write(const std::string& target, const std::string& secret) {
  GError* error = nullptr;
  CallLimit limit(limit_);
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                        "application/octet-stream");
  // An item with the same attributes in the collection is replaced as a whole.
  gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                      target.c_str(), value, limit.cancellable(),
                                                      &error, "service", target.c_str(), nullptr);
  secret_value_unref(value);
  if (error || !stored) return failure("write_credential", error);
  return std::nullopt;
}

void SecretServiceStore::remove(const std::string& target) {
  GError* error = nullptr;
  CallLimit limit(limit_);
  // Every matching item goes; "nothing to delete" and an unreachable store alike are ignored.
  secret_password_clear_sync(schema(), limit.cancellable(), &error, "service", target.c_str(),
                             nullptr);
  g_clear_error(&error);
}

}  // namespace velmo::linux_host
