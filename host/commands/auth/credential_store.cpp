#include "commands/auth/credential_store.hpp"

#include "platform/app.hpp"
#include "platform/text.hpp"

namespace velmo {

std::string credential_target() {
  return CREDENTIAL_TARGET;
}

CredentialRead read_credential(App& app, const std::string& target) {
  Result<std::optional<std::string>> read = app.credentials().read(target);
  if (!read.ok()) return {std::nullopt, read.error()};
  if (!read.value()) return {};
  return {utf8_lossy(*read.value()), std::nullopt};
}

std::optional<std::string> read_token(App& app) {
  CredentialRead read = read_credential(app, credential_target());
  // An unreadable store counts as no token: the request goes out without one.
  if (!read.ok() || !read.text || read.text->empty()) return std::nullopt;
  return std::move(read.text);
}

std::optional<std::string> write_credential(App& app, const std::string& target,
                                            const std::string& token) {
  return app.credentials().write(target, token);
}

void delete_credential(App& app, const std::string& target) {
  app.credentials().remove(target);
}

}  // namespace velmo
