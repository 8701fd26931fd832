#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmo::session {

// An org.freedesktop.Notifications server of the test's own: records what
// the program asks of it and sends the signals a desktop would.
class NotificationServer {
 public:
  struct Notify {
    std::uint32_t id = 0;  // the id it answered
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string app_icon, summary, body;
    std::vector<std::string> actions;
    nlohmann::json hints;  // name -> value
    std::int32_t expire_timeout = 0;
  };

  NotificationServer(GDBusConnection* bus, std::vector<std::string> capabilities);
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  bool owns_name() const { return owned_; }
  bool lost_name() const { return lost_; }
  // Gives the name up; the object stays, so a test can still send as a stranger would.
  void release_name();
  const std::vector<Notify>& notifies() const { return notifies_; }
  const std::vector<std::uint32_t>& closes() const { return closes_; }
  int capability_calls() const { return capability_calls_; }

  void emit_action(std::uint32_t id, const std::string& key);
  void emit_activation_token(std::uint32_t id, const std::string& token);
  void emit_closed(std::uint32_t id, std::uint32_t reason);

  // Called after every recorded call.
  std::function<void()> on_call;

  // Sends a signal on `bus` as if from a server, whoever owns the name.
  static void emit(GDBusConnection* bus, const char* member, GVariant* params);

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer self);

  GDBusConnection* bus_;
  GDBusNodeInfo* info_ = nullptr;
  guint registration_ = 0, name_id_ = 0;
  bool owned_ = false, lost_ = false;
  std::vector<std::string> capabilities_;
  std::uint32_t next_id_ = 41;
  std::vector<Notify> notifies_;
  std::vector<std::uint32_t> closes_;
  int capability_calls_ = 0;
};

nlohmann::json variant_to_json(GVariant* value);

}  // namespace velmo::session
