#pragma once

#include "platform/app.hpp"

namespace velmo::linux_host {

// Secrets in the Secret Service (libsecret): one item per target, found by
// its "service" attribute, holding the secret's bytes as they are.
class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& target) override;
  Failure write(const std::string& target, const std::string& secret) override;
  void remove(const std::string& target) override;
};

}  // namespace velmo::linux_host
