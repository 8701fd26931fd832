#include "tests/shell/notification_server.hpp"

namespace velmo::session {
namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

constexpr char kXml[] = R"XML(<node>
 <interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
   <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
   <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
   <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
   <arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
   <arg type="s" direction="out"/><arg type="s" direction="out"/>
   <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
 </interface>
</node>)XML";

}  // namespace

nlohmann::json variant_to_json(GVariant* value) {
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
    return g_variant_get_string(value, nullptr);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
    return static_cast<bool>(g_variant_get_boolean(value));
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTE)) return g_variant_get_byte(value);
  gchar* text = g_variant_print(value, TRUE);
  nlohmann::json out = std::string(text);
  g_free(text);
  return out;
}

NotificationServer::NotificationServer(GDBusConnection* bus, std::vector<std::string> capabilities)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), capabilities_(std::move(capabilities)) {
  info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, kPath, info_->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
  name_id_ = g_bus_own_name_on_connection(
      bus_, kName, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<NotificationServer*>(self)->owned_ = true;
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* s = static_cast<NotificationServer*>(self);
        s->lost_ = true;
        s->owned_ = false;
      },
      this, nullptr);
}

NotificationServer::~NotificationServer() {
  release_name();
  g_dbus_connection_unregister_object(bus_, registration_);
  g_dbus_node_info_unref(info_);
  g_object_unref(bus_);
}

void NotificationServer::release_name() {
  if (name_id_) g_bus_unown_name(name_id_);
  name_id_ = 0;
  owned_ = false;
}

void NotificationServer::emit(GDBusConnection* bus, const char* member, GVariant* params) {
  g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, member, params, nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void NotificationServer::emit_action(std::uint32_t id, const std::string& key) {
  emit(bus_, "ActionInvoked", g_variant_new("(us)", id, key.c_str()));
}

void NotificationServer::emit_activation_token(std::uint32_t id, const std::string& token) {
  emit(bus_, "ActivationToken", g_variant_new("(us)", id, token.c_str()));
}

void NotificationServer::emit_closed(std::uint32_t id, std::uint32_t reason) {
  emit(bus_, "NotificationClosed", g_variant_new("(uu)", id, reason));
}

void NotificationServer::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* method, GVariant* params,
                                   GDBusMethodInvocation* invocation, gpointer self) {
  auto* s = static_cast<NotificationServer*>(self);
  std::string m = method;
  if (m == "GetCapabilities") {
    ++s->capability_calls_;
    std::vector<const gchar*> caps;
    for (const auto& c : s->capabilities_) caps.push_back(c.c_str());
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(@as)", g_variant_new_strv(caps.data(), static_cast<gssize>(caps.size()))));
  } else if (m == "Notify") {
    Notify n;
    const gchar *app, *icon, *summary, *body;
    GVariantIter *actions, *hints;
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &n.replaces_id, &icon, &summary, &body,
                  &actions, &hints, &n.expire_timeout);
    n.app_name = app;
    n.app_icon = icon;
    n.summary = summary;
    n.body = body;
    const gchar* action;
    while (g_variant_iter_next(actions, "&s", &action)) n.actions.emplace_back(action);
    n.hints = nlohmann::json::object();
    const gchar* key;
    GVariant* value;
    while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
      n.hints[key] = variant_to_json(value);
      g_variant_unref(value);
    }
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    n.id = s->next_id_++;
    s->notifies_.push_back(n);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
  } else if (m == "CloseNotification") {
    std::uint32_t id = 0;
    g_variant_get(params, "(u)", &id);
    s->closes_.push_back(id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    s->emit_closed(id, 3);
  } else if (m == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "velmo-test", "Brask Velmo tests", "1", "1.2"));
  }
  if (s->on_call) s->on_call();
}

}  // namespace velmo::session
