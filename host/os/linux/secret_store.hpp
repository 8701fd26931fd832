#pragma once

#include <chrono>

#include "os/app.hpp"

namespace velmo::linux_host {

// Secrets in the Secret Service (libsecret): one item per target, found by
// its "service" attribute, holding the secret's bytes as they are. A locked
// keyring may show its unlock prompt; a call that gets no answer within
// `limit` (a prompt nobody answers, or none that can appear) gives up and
// fails, so a read counts as no token.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds limit = std::chrono::seconds(60))
      : limit_(limit) {}
  Result<std::optional<std::string>> read(const std::string& target) override;
  Failure write(const std::string& target, const std::string& secret) override;
  void remove(const std::string& target) override;

 private:
  std::chrono::milliseconds limit_;
};

}  // namespace velmo::linux_host
