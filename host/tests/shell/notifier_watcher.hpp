#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo::session {

// A StatusNotifierWatcher of the test's own: records the items that
// register, and talks to them as a panel would.
class NotifierWatcher {
 public:
  explicit NotifierWatcher(GDBusConnection* bus);
  ~NotifierWatcher();

  bool owns_name() const { return owned_; }
  // Bus names of the registered items, in order of registration.
  const std::vector<std::string>& items() const { return items_; }
  int tooltip_signals() const { return tooltip_signals_; }
  int menu_updates() const { return menu_updates_; }

  // The item's ToolTip title; nullopt when it cannot be read.
  std::optional<std::string> tooltip(const std::string& item);
  // The serialised size of one of the item's properties; 0 when unreadable.
  std::size_t property_size(const std::string& item, const char* name);
  bool call_item(const std::string& item, const char* method);  // Activate, ContextMenu...

  struct MenuItem {
    int id = 0;
    std::string type, label, toggle_type;
    int toggle_state = -1;
    bool enabled = true;
  };
  std::vector<MenuItem> menu(const std::string& item);
  bool click(const std::string& item, int id);

 private:
  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                      gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError**, gpointer self);
  std::string menu_path(const std::string& item);

  GDBusConnection* bus_;
  GDBusNodeInfo* info_ = nullptr;
  guint registration_ = 0, name_id_ = 0, tooltip_sub_ = 0, menu_sub_ = 0;
  bool owned_ = false;
  std::vector<std::string> items_;
  int tooltip_signals_ = 0, menu_updates_ = 0;
};

}  // namespace velmo::session
