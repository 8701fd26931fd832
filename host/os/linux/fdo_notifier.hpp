#pragma once

#include <gio/gio.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os/notifier.hpp"

namespace velmo::linux_host {

// Desktop notifications through org.freedesktop.Notifications on the
// session bus, without ever waiting for it. Signals count only when they
// come from the name's current owner and name an id our own Notify calls got
// back. Each notice is answered once with what the desktop said: taken, no
// service on the bus, or the service's refusal. When the server leaves, its
// notices end; the next goes to whoever owns the name then. Main thread only.
class FdoNotifier final : public Notifier {
 public:
  struct Identity {
    std::string app_name;       // "Velmo"
    std::string app_icon;       // the installed icon's name
    std::string desktop_entry;  // the desktop entry's name, without ".desktop"
  };
  // At most this many notices are kept open; a newer one closes the oldest.
  static constexpr std::size_t kMaxOpen = 64;
  // Longer texts are cut (in characters) before they go on the bus.
  static constexpr long kMaxTitle = 256, kMaxBody = 2048;

  FdoNotifier(GDBusConnection* bus, Identity identity);
  ~FdoNotifier() override;
  FdoNotifier(const FdoNotifier&) = delete;
  FdoNotifier& operator=(const FdoNotifier&) = delete;

  Id show(const Notice& notice, NoticeEvents events) override;
  void close(Id id) override;
  // True while the name has an owner; else the bus's own answers: whether
  // the name has one the watch has not told of yet, and whether the bus can
  // start it. A failed question counts as no.
  void check_service(std::function<void(bool)> answer) override;

  // The server's id of a shown notice, once its Notify call has answered.
  std::optional<std::uint32_t> server_id(Id id) const;

 private:
  struct Entry {
    Notice notice;
    NoticeEvents events;
    std::optional<std::uint32_t> server_id;
    std::string activation_token;
    bool answered = false;
  };
  struct Call;   // what an asynchronous call remembers
  struct Check;  // what a check of the service remembers

  void ask_bus(Check* check, const char* method, GVariant* args, const GVariantType* reply);
  void ask_capabilities();
  void capabilities_answered(GVariant* reply, const std::string& failure);
  void send(Id id);
  void sent(Id id, std::uint64_t generation, GVariant* reply, const std::string& failure);
  void answer(Entry& e, const Failure& failure);  // tells the owner the desktop's answer, once
  void close_on_server(std::uint32_t server_id);
  void end(Id id);  // drops it and tells its owner
  void owner_changed(const std::string& owner);
  void on_signal(const std::string& sender, const std::string& member, GVariant* params);
  Entry* by_server(std::uint32_t server_id);

  static void on_name_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self);
  static void on_name_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_bus_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                            const gchar* member, GVariant* params, gpointer self);

  GDBusConnection* bus_;
  Identity identity_;
  GCancellable* cancellable_;
  guint watch_ = 0, subscription_ = 0;
  std::string owner_;             // unique name of the current server, or empty
  std::uint64_t generation_ = 0;  // grows with every change of owner
  std::optional<bool> markup_;    // the current server renders body markup
  bool asking_ = false;
  Id next_ = 1;
  std::map<Id, Entry> entries_;
  std::deque<Id> order_;     // oldest first
  std::vector<Id> waiting_;  // for the capabilities
};

// Why a call to the notification service failed, in words for the user:
// no service on the bus, or the service's own message.
std::string notification_call_failure(const GError* error);

// The body as a server that renders markup must get it: &, < and > escaped.
std::string escape_body_markup(const std::string& text);

}  // namespace velmo::linux_host
