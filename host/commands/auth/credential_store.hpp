#pragma once

#include <optional>
#include <string>

namespace velmo {

class App;

// The secret-store entry holding the service token.
inline constexpr char CREDENTIAL_TARGET[] = "BraskVelmo/auth_token";

// What a read of the credential store gives: the stored text (absent when
// there is no such entry), or the failure's message.
struct CredentialRead {
  std::optional<std::string> text;
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

// A fresh copy of the token's target name.
std::string credential_target();

// The stored text, decoded as UTF-8 with invalid sequences replaced.
CredentialRead read_credential(App& app, const std::string& target);

// The token: absent when nothing is stored, the store cannot be read, or the
// stored text is empty. Never cached: every call asks the store.
std::optional<std::string> read_token(App& app);

// Stores the token's bytes, replacing any earlier entry; the failure's
// message ("write_credential failed: ...") or nothing on success.
std::optional<std::string> write_credential(App& app, const std::string& target,
                                            const std::string& token);

// Removes the entry; never fails.
void delete_credential(App& app, const std::string& target);

}  // namespace velmo
