#include "commands/credential_store.hpp"

#include <stdexcept>

#include "commands/utf8_text.hpp"
#include "platform/app.hpp"

namespace velmo {

std::string credential_target() {
  return CREDENTIAL_TARGET;
}

CredentialRead read_credential(App& app, const std::string& target) {
  try {
    std::optional<std::string> bytes = app.credentials().read(target);
    if (!bytes) return {};
    return {utf8_lossy(*bytes), std::nullopt};
  } catch (const std::exception& e) {
    return {std::nullopt, std::string(e.what())};
  }
}

std::optional<std::string> read_token(App& app) {
  CredentialRead read = read_credential(app, credential_target());
  // An unreadable store counts as no token: the request goes out without one.
  if (!read.ok() || !read.text || read.text->empty()) return std::nullopt;
  return std::move(read.text);
}

std::optional<std::string> write_credential(App& app, const std::string& target,
                                            const std::string& token) {
  try {
    app.credentials().write(target, token);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

void delete_credential(App& app, const std::string& target) {
  try {
    app.credentials().remove(target);
  } catch (...) {
    // Deleting never fails from the caller's side.
  }
}

}  // namespace velmo
