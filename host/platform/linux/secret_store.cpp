#include "platform/linux/secret_store.hpp"

#include <libsecret/secret.h>

#include <stdexcept>

namespace velmo::linux_host {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.torvane.velmo.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

[[noreturn]] void fail(const char* operation, GError* error) {
  std::string message = std::string(operation) + " failed: " +
                        (error && error->message ? error->message : "unknown error");
  g_clear_error(&error);
  throw std::runtime_error(message);
}

}  // namespace

std::optional<std::string> SecretServiceStore::read(const std::string& target) {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                          target.c_str(), nullptr);
  if (error) fail("secret_password_lookup", error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string secret(bytes, length);
  secret_value_unref(value);
  return secret;
}

void SecretServiceStore::write(const std::string& target, const std::string& secret) {
  GError* error = nullptr;
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                        "application/octet-stream");
  secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, target.c_str(), value,
                                    nullptr, &error, "service", target.c_str(), nullptr);
  secret_value_unref(value);
  if (error) fail("secret_password_store", error);
}

void SecretServiceStore::remove(const std::string& target) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", target.c_str(), nullptr);
  g_clear_error(&error);
}

}  // namespace velmo::linux_host
