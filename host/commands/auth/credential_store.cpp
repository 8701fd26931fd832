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
  // A token goes into a header line: a CR, LF or any byte outside visible
  // ASCII could add lines of its own, so such a token is never sent.
  if (!is_visible_ascii(*read.text)) return std::nullopt;
  return std::move(read.text);
}

namespace {

void token_changed(App& app, const std::string& target) {
  if (target == CREDENTIAL_TARGET && app.state().has<TokenChanges>())
    app.state().get<TokenChanges>().notify(app);
}

}  // namespace

std::optional<std::string> write_credential(App& app, const std::string& target,
                                            const std::string& token) {
  std::optional<std::string> error = app.credentials().write(target, token);
  if (!error) token_changed(app, target);
  return error;
}

void delete_credential(App& app, const std::string& target) {
  app.credentials().remove(target);
  token_changed(app, target);
}

}  // namespace velmo
