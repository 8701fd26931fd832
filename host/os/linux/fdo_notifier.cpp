#include "os/linux/fdo_notifier.hpp"

#include <algorithm>
#include <memory>

namespace velmo::linux_host {
namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 25000;
constexpr char kServiceLeft[] = "The desktop's notification service went away.";
constexpr char kClosedUnanswered[] = "The notification was closed before the desktop showed it.";

// Valid UTF-8 of at most `max` characters: the bus refuses anything else.
std::string clipped(const std::string& text, long max) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = valid;
  if (g_utf8_strlen(valid, -1) > max) {
    gchar* cut = g_utf8_substring(valid, 0, max - 1);
    out = std::string(cut) + "\u2026";
    g_free(cut);
  }
  g_free(valid);
  return out;
}

}  // namespace

std::string notification_call_failure(const GError* error) {
  if (!error || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    return NO_NOTIFICATION_SERVICE;
  GError* copy = g_error_copy(error);
  g_dbus_error_strip_remote_error(copy);
  std::string text = copy->message ? copy->message : "";
  g_error_free(copy);
  return text.empty() ? NO_NOTIFICATION_SERVICE : text;
}

std::string escape_body_markup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

struct FdoNotifier::Call {
  FdoNotifier* self;
  Id id;
  std::uint64_t generation;
};

FdoNotifier::FdoNotifier(GDBusConnection* bus, Identity identity)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      identity_(std::move(identity)),
      cancellable_(g_cancellable_new()) {
  // Every sender's signals reach us; on_signal keeps only the owner's.
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_, nullptr, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_bus_signal, this, nullptr);
  watch_ = g_bus_watch_name_on_connection(bus_, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          on_name_appeared, on_name_vanished, this, nullptr);
}

FdoNotifier::~FdoNotifier() {
  g_cancellable_cancel(cancellable_);
  g_bus_unwatch_name(watch_);
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(cancellable_);
  g_object_unref(bus_);
}

Notifier::Id FdoNotifier::show(const Notice& notice, NoticeEvents events) {
  Id id = next_++;
  entries_[id] = Entry{{clipped(notice.title, kMaxTitle), clipped(notice.body, kMaxBody)},
                       std::move(events),
                       std::nullopt,
                       {}};
  order_.push_back(id);
  while (entries_.size() > kMaxOpen) {
    Id oldest = order_.front();
    if (Entry* e = entries_.count(oldest) ? &entries_[oldest] : nullptr; e && e->server_id)
      close_on_server(*e->server_id);
    end(oldest);
  }
  if (markup_ && !owner_.empty()) {
    send(id);
  } else {
    waiting_.push_back(id);
    ask_capabilities();
  }
  return id;
}

void FdoNotifier::close(Id id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.server_id) close_on_server(*it->second.server_id);
  // One still waiting for its Notify answer is closed when the answer comes.
  entries_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

struct FdoNotifier::Check {
  FdoNotifier* self;
  std::function<void(bool)> answer;
};

void FdoNotifier::check_service(std::function<void(bool)> answer) {
  if (!owner_.empty()) {
    answer(true);
    return;
  }
  ask_bus(new Check{this, std::move(answer)}, "NameHasOwner", g_variant_new("(s)", kName),
          G_VARIANT_TYPE("(b)"));
}

// One question of a check to the bus itself: first whether the name has an
// owner, then whether the bus can start it. A cancelled check (the notifier
// is going) answers nothing.
void FdoNotifier::ask_bus(Check* check, const char* method, GVariant* args,
                          const GVariantType* reply_type) {
  g_dbus_connection_call(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args,
      reply_type, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Check> check(static_cast<Check*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (cancelled) return;
        if (reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
          gboolean owned = FALSE;
          g_variant_get(reply, "(b)", &owned);
          g_variant_unref(reply);
          if (owned) {
            check->answer(true);
            return;
          }
          FdoNotifier* self = check->self;
          self->ask_bus(check.release(), "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
          return;
        }
        bool startable = false;
        if (reply) {
          GVariantIter* names = nullptr;
          g_variant_get(reply, "(as)", &names);
          const gchar* name = nullptr;
          while (!startable && g_variant_iter_next(names, "&s", &name))
            startable = g_strcmp0(name, kName) == 0;
          g_variant_iter_free(names);
          g_variant_unref(reply);
        }
        check->answer(startable);
      },
      check);
}

std::optional<std::uint32_t> FdoNotifier::server_id(Id id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? std::nullopt : it->second.server_id;
}

// The server's capabilities decide how the body is written; they are asked
// once per owner, before its first notice.
void FdoNotifier::ask_capabilities() {
  if (asking_) return;
  asking_ = true;
  g_dbus_connection_call(
      bus_, kName, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        std::string failure = reply ? std::string() : notification_call_failure(error);
        g_clear_error(&error);
        if (!cancelled) static_cast<FdoNotifier*>(data)->capabilities_answered(reply, failure);
        if (reply) g_variant_unref(reply);
      },
      this);
}

void FdoNotifier::capabilities_answered(GVariant* reply, const std::string& failure) {
  asking_ = false;
  std::vector<Id> waiting;
  waiting.swap(waiting_);
  if (!reply) {
    // No server: the notices are answered with why and dropped.
    for (Id id : waiting) {
      if (auto it = entries_.find(id); it != entries_.end()) answer(it->second, failure);
      end(id);
    }
    return;
  }
  GVariantIter* caps = nullptr;
  const gchar* cap = nullptr;
  bool markup = false;
  g_variant_get(reply, "(as)", &caps);
  while (g_variant_iter_next(caps, "&s", &cap))
    markup = markup || g_strcmp0(cap, "body-markup") == 0;
  g_variant_iter_free(caps);
  markup_ = markup;
  for (Id id : waiting)
    if (entries_.count(id)) send(id);
}

void FdoNotifier::send(Id id) {
  const Entry& e = entries_.at(id);
  std::string body = *markup_ ? escape_body_markup(e.notice.body) : e.notice.body;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(identity_.desktop_entry.c_str()));
  // The page has already played the sound the user chose.
  g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  GVariant* params =
      g_variant_new("(susssasa{sv}i)", identity_.app_name.c_str(), 0u, identity_.app_icon.c_str(),
                    e.notice.title.c_str(), body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(
      bus_, kName, kPath, kInterface, "Notify", params, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        std::string failure = reply ? std::string() : notification_call_failure(error);
        g_clear_error(&error);
        if (!cancelled) call->self->sent(call->id, call->generation, reply, failure);
        if (reply) g_variant_unref(reply);
        delete call;
      },
      new Call{this, id, generation_});
}

void FdoNotifier::sent(Id id, std::uint64_t generation, GVariant* reply,
                       const std::string& failure) {
  auto it = entries_.find(id);
  if (!reply) {
    if (it != entries_.end()) {
      answer(it->second, failure);
      end(id);
    }
    return;
  }
  std::uint32_t server_id = 0;
  g_variant_get(reply, "(u)", &server_id);
  if (generation != generation_) {
    // The server that took it has left since; its notices went with it.
    if (it != entries_.end()) {
      answer(it->second, std::string(kServiceLeft));
      end(id);
    }
    return;
  }
  if (it == entries_.end()) {
    // Closed by the page while the call was out.
    close_on_server(server_id);
    return;
  }
  it->second.server_id = server_id;
  answer(it->second, std::nullopt);
}

void FdoNotifier::answer(Entry& e, const Failure& failure) {
  if (e.answered) return;
  e.answered = true;
  // Copied out: the owner may close the notice from inside its answer.
  auto answered = e.events.answered;
  if (answered) answered(failure);
}

void FdoNotifier::close_on_server(std::uint32_t server_id) {
  g_dbus_connection_call(bus_, kName, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         kCallTimeoutMs, cancellable_, nullptr, nullptr);
}

void FdoNotifier::end(Id id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Ended before the desktop answered: a newer notice took its place.
  answer(it->second, std::string(kClosedUnanswered));
  it = entries_.find(id);
  if (it == entries_.end()) return;
  auto closed = std::move(it->second.events.closed);
  entries_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
  if (closed) closed();
}

FdoNotifier::Entry* FdoNotifier::by_server(std::uint32_t server_id) {
  for (auto& [id, e] : entries_)
    if (e.server_id == server_id) return &e;
  return nullptr;
}

void FdoNotifier::owner_changed(const std::string& owner) {
  if (owner == owner_) return;
  bool had_owner = !owner_.empty();
  owner_ = owner;
  // The first owner we learn of is the server that has answered so far
  // (one the bus may have started for our first call).
  if (!had_owner) return;
  ++generation_;
  markup_.reset();
  // The notices of a server that left are gone with it.
  std::vector<Id> shown;
  for (const auto& [id, e] : entries_)
    if (e.server_id) shown.push_back(id);
  for (Id id : shown) end(id);
}

void FdoNotifier::on_signal(const std::string& sender, const std::string& member,
                            GVariant* params) {
  // Anyone on the bus can send these; only the server we talk to counts.
  if (owner_.empty() || sender != owner_) return;
  if (member == "ActionInvoked" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    std::uint32_t server_id = 0;
    const gchar* action = nullptr;
    g_variant_get(params, "(u&s)", &server_id, &action);
    Entry* e = by_server(server_id);
    if (!e || g_strcmp0(action, "default") != 0) return;
    auto activated = e->events.activated;
    std::string token = e->activation_token;
    if (activated) activated(token);
  } else if (member == "ActivationToken" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    std::uint32_t server_id = 0;
    const gchar* token = nullptr;
    g_variant_get(params, "(u&s)", &server_id, &token);
    if (Entry* e = by_server(server_id)) e->activation_token = token;
  } else if (member == "NotificationClosed" &&
             g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) {
    std::uint32_t server_id = 0, reason = 0;
    g_variant_get(params, "(uu)", &server_id, &reason);
    for (const auto& [id, e] : entries_) {
      if (e.server_id == server_id) {
        end(id);
        break;
      }
    }
  }
}

void FdoNotifier::on_name_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                   gpointer self) {
  static_cast<FdoNotifier*>(self)->owner_changed(owner ? owner : "");
}

void FdoNotifier::on_name_vanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<FdoNotifier*>(self)->owner_changed("");
}

void FdoNotifier::on_bus_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar* member, GVariant* params, gpointer self) {
  static_cast<FdoNotifier*>(self)->on_signal(sender ? sender : "", member ? member : "", params);
}

}  // namespace velmo::linux_host
