#include "tests/shell/notifier_watcher.hpp"

namespace velmo::session {
namespace {

constexpr char kWatcherXml[] = R"XML(<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
 </interface>
</node>)XML";

constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kItemPath[] = "/StatusNotifierItem";

GVariant* call(GDBusConnection* bus, const std::string& dest, const std::string& path,
               const char* interface, const char* method, GVariant* params, const char* reply) {
  return g_dbus_connection_call_sync(bus, dest.c_str(), path.c_str(), interface, method, params,
                                     reply ? G_VARIANT_TYPE(reply) : nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

GVariant* item_property(GDBusConnection* bus, const std::string& item, const char* name) {
  GVariant* reply = call(bus, item, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kItemInterface, name), "(v)");
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

}  // namespace

NotifierWatcher::NotifierWatcher(GDBusConnection* bus)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {
  info_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  registration_ = g_dbus_connection_register_object(
      bus_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this, nullptr, nullptr);
  name_id_ = g_bus_own_name_on_connection(
      bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<NotifierWatcher*>(self)->owned_ = true;
      },
      nullptr, this, nullptr);
  tooltip_sub_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, kItemInterface, "NewToolTip", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer self) { ++static_cast<NotifierWatcher*>(self)->tooltip_signals_; },
      this, nullptr);
  menu_sub_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, "com.canonical.dbusmenu", "ItemsPropertiesUpdated", nullptr, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer self) { ++static_cast<NotifierWatcher*>(self)->menu_updates_; },
      this, nullptr);
}

NotifierWatcher::~NotifierWatcher() {
  g_dbus_connection_signal_unsubscribe(bus_, tooltip_sub_);
  g_dbus_connection_signal_unsubscribe(bus_, menu_sub_);
  g_bus_unown_name(name_id_);
  g_dbus_connection_unregister_object(bus_, registration_);
  g_dbus_node_info_unref(info_);
  g_object_unref(bus_);
}

void NotifierWatcher::on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                              const gchar* method, GVariant* params,
                              GDBusMethodInvocation* invocation, gpointer self) {
  auto* watcher = static_cast<NotifierWatcher*>(self);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    // An item may name itself by its path only; then its bus name is the sender's.
    watcher->items_.push_back(service[0] == '/' ? sender : service);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* NotifierWatcher::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* name, GError**, gpointer self) {
  auto* watcher = static_cast<NotifierWatcher*>(self);
  std::string n = name;
  if (n == "RegisteredStatusNotifierItems") {
    std::vector<const gchar*> items;
    for (const auto& i : watcher->items_) items.push_back(i.c_str());
    return g_variant_new_strv(items.data(), static_cast<gssize>(items.size()));
  }
  if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (n == "ProtocolVersion") return g_variant_new_int32(0);
  return nullptr;
}

std::optional<std::string> NotifierWatcher::tooltip(const std::string& item) {
  GVariant* value = item_property(bus_, item, "ToolTip");
  if (!value) return std::nullopt;
  std::optional<std::string> title;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
    const gchar* text = nullptr;
    g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, &text, nullptr);
    title = text;
  }
  g_variant_unref(value);
  return title;
}

std::size_t NotifierWatcher::property_size(const std::string& item, const char* name) {
  GVariant* value = item_property(bus_, item, name);
  if (!value) return 0;
  std::size_t size = g_variant_get_size(value);
  g_variant_unref(value);
  return size;
}

bool NotifierWatcher::call_item(const std::string& item, const char* method) {
  GVariant* reply =
      call(bus_, item, kItemPath, kItemInterface, method, g_variant_new("(ii)", 10, 10), nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

std::string NotifierWatcher::menu_path(const std::string& item) {
  GVariant* value = item_property(bus_, item, "Menu");
  if (!value) return {};
  std::string path = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return path;
}

std::vector<NotifierWatcher::MenuItem> NotifierWatcher::menu(const std::string& item) {
  std::vector<MenuItem> out;
  std::string path = menu_path(item);
  if (path.empty()) return out;
  const gchar* none[] = {nullptr};
  GVariant* reply = call(bus_, item, path, "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii^as)", 0, -1, none), "(u(ia{sv}av))");
  if (!reply) return out;
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuItem m;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &m.id, &props, nullptr);
    const gchar* s = nullptr;
    if (g_variant_lookup(props, "type", "&s", &s)) m.type = s;
    if (g_variant_lookup(props, "label", "&s", &s)) m.label = s;
    if (g_variant_lookup(props, "toggle-type", "&s", &s)) m.toggle_type = s;
    gint32 state;
    if (g_variant_lookup(props, "toggle-state", "i", &state)) m.toggle_state = state;
    gboolean enabled;
    if (g_variant_lookup(props, "enabled", "b", &enabled)) m.enabled = enabled;
    out.push_back(m);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return out;
}

bool NotifierWatcher::click(const std::string& item, int id) {
  std::string path = menu_path(item);
  if (path.empty()) return false;
  GVariant* reply =
      call(bus_, item, path, "com.canonical.dbusmenu", "Event",
           g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u), nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

}  // namespace velmo::session
