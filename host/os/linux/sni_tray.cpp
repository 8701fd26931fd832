#include "os/linux/sni_tray.hpp"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "os/linux/main_thread.hpp"

namespace velmo::linux_host {
namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";

constexpr char kItemXml[] = R"XML(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)XML";

constexpr char kMenuXml[] = R"XML(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg name="parentId" type="i" direction="in"/>
   <arg name="recursionDepth" type="i" direction="in"/>
   <arg name="propertyNames" type="as" direction="in"/>
   <arg name="revision" type="u" direction="out"/>
   <arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg name="ids" type="ai" direction="in"/>
   <arg name="propertyNames" type="as" direction="in"/>
   <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg name="id" type="i" direction="in"/>
   <arg name="name" type="s" direction="in"/>
   <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
   <arg name="id" type="i" direction="in"/>
   <arg name="eventId" type="s" direction="in"/>
   <arg name="data" type="v" direction="in"/>
   <arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg name="events" type="a(isvu)" direction="in"/>
   <arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg name="id" type="i" direction="in"/>
   <arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg name="ids" type="ai" direction="in"/>
   <arg name="updatesNeeded" type="ai" direction="out"/>
   <arg name="idErrors" type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
   <arg name="updatedProps" type="a(ia{sv})"/>
   <arg name="removedProps" type="a(ias)"/>
  </signal>
  <signal name="LayoutUpdated">
   <arg name="revision" type="u"/>
   <arg name="parent" type="i"/>
  </signal>
 </interface>
</node>)XML";

std::atomic<int> next_tray_number{1};

}  // namespace

struct SniTray::Impl {
  SniTray* self;
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* item_info = nullptr;
  GDBusNodeInfo* menu_info = nullptr;
  guint item_reg = 0, menu_reg = 0, name_id = 0, watch_id = 0;
  std::string bus_name;
  guint revision = 1;
  GVariant* icon = nullptr;  // the pixmaps, converted once
  bool watched = false;      // a notifier host's watcher is on the bus

  // Menu item ids on the bus are 1.. in menu order; 0 is the root.
  const MenuItemSpec* item(gint32 id) const {
    if (id < 1 || id > static_cast<gint32>(self->spec_.menu.size())) return nullptr;
    return &self->spec_.menu[static_cast<size_t>(id - 1)];
  }

  // The icon's pixmaps, built on the first read and shared by every later one.
  GVariant* icon_pixmaps() {
    if (!icon) icon = g_variant_ref_sink(pixmaps());
    return g_variant_ref(icon);
  }

  GVariant* pixmaps() const {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    const auto& s = self->spec_;
    if (s.icon_width > 0 && s.icon_height > 0 &&
        s.icon_rgba.size() == static_cast<size_t>(s.icon_width) * s.icon_height * 4) {
      // ARGB32 in network byte order.
      std::vector<guint8> argb(s.icon_rgba.size());
      for (size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = s.icon_rgba[i + 3];
        argb[i + 1] = s.icon_rgba[i];
        argb[i + 2] = s.icon_rgba[i + 1];
        argb[i + 3] = s.icon_rgba[i + 2];
      }
      GVariant* bytes =
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), sizeof(guint8));
      g_variant_builder_add(&list, "(ii@ay)", s.icon_width, s.icon_height, bytes);
    }
    return g_variant_builder_end(&list);
  }

  GVariant* item_properties(gint32 id) const {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
      g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else if (const MenuItemSpec* m = item(id)) {
      if (m->kind == MenuItemSpec::Kind::separator) {
        g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
      } else {
        g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(m->label.c_str()));
        g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(m->enabled));
        if (m->kind == MenuItemSpec::Kind::check) {
          g_variant_builder_add(&props, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
          g_variant_builder_add(&props, "{sv}", "toggle-state",
                                g_variant_new_int32(m->checked ? 1 : 0));
        }
      }
      g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&props);
  }

  GVariant* layout(gint32 id, gint32 depth) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0) {
      for (gint32 i = 1; i <= static_cast<gint32>(self->spec_.menu.size()); ++i)
        g_variant_builder_add(&children, "v", layout(i, depth - 1));
    }
    return g_variant_new("(i@a{sv}@av)", id, item_properties(id), g_variant_builder_end(&children));
  }

  void emit_item_signal(const char* name) {
    if (bus)
      g_dbus_connection_emit_signal(bus, nullptr, kItemPath, "org.kde.StatusNotifierItem", name,
                                    nullptr, nullptr);
  }

  static void item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    SniTray* tray = impl->self;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    TrayEvent event;
    std::string m = method;
    if (m == "Activate") {
      event.button = MouseButton::left;
    } else if (m == "SecondaryActivate") {
      event.button = MouseButton::middle;
    } else if (m == "ContextMenu") {
      event.button = MouseButton::right;
    } else {
      return;
    }
    // A notifier host reports a finished click: the button's release.
    event.kind = TrayEvent::Kind::click;
    event.state = ButtonState::up;
    if (tray->spec_.on_event) tray->spec_.on_event(tray->app_, event);
  }

  static GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError**, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const auto& s = impl->self->spec_;
    std::string n = name;
    if (n == "Category") return g_variant_new_string("ApplicationStatus");
    if (n == "Id") return g_variant_new_string(s.id.c_str());
    if (n == "Title") return g_variant_new_string("Velmo");
    if (n == "Status") return g_variant_new_string("Active");
    if (n == "WindowId") return g_variant_new_int32(0);
    if (n == "IconName") return g_variant_new_string("");
    if (n == "IconPixmap") return impl->icon_pixmaps();
    // The tooltip is re-read on every change: it names no icon of its own,
    // so the item's icon is not sent again with it.
    if (n == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "",
                           g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           s.tooltip.c_str(), "");
    if (n == "ItemIsMenu") return g_variant_new_boolean(s.menu_on_left_click);
    if (n == "Menu") return g_variant_new_object_path(kMenuPath);
    return nullptr;
  }

  static void menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    std::string m = method;
    if (m == "GetLayout") {
      gint32 parent = 0, depth = -1;
      g_variant_get(params, "(ii^a&s)", &parent, &depth, nullptr);
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u@(ia{sv}av))", impl->revision, impl->layout(parent, depth)));
    } else if (m == "GetGroupProperties") {
      GVariantIter* ids = nullptr;
      g_variant_get(params, "(ai^a&s)", &ids, nullptr);
      GVariantBuilder out;
      g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
      gint32 id;
      while (g_variant_iter_next(ids, "i", &id))
        g_variant_builder_add(&out, "(i@a{sv})", id, impl->item_properties(id));
      g_variant_iter_free(ids);
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
    } else if (m == "GetProperty") {
      gint32 id;
      const gchar* name;
      g_variant_get(params, "(i&s)", &id, &name);
      GVariant* props = impl->item_properties(id);
      GVariant* value = g_variant_lookup_value(props, name, nullptr);
      g_variant_unref(g_variant_ref_sink(props));
      if (!value) {
        g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                   "no such property");
        return;
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    } else if (m == "Event") {
      gint32 id;
      const gchar* event_id;
      g_variant_get(params, "(i&svu)", &id, &event_id, nullptr, nullptr);
      std::string event = event_id;
      g_dbus_method_invocation_return_value(invocation, nullptr);
      impl->menu_event(id, event);
    } else if (m == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(params, "(a(isvu))", &events);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      std::vector<std::pair<gint32, std::string>> todo;
      gint32 id;
      const gchar* event_id;
      GVariant* payload;
      guint32 ts;
      while (g_variant_iter_next(events, "(i&svu)", &id, &event_id, &payload, &ts)) {
        if (impl->item(id))
          todo.emplace_back(id, event_id);
        else
          g_variant_builder_add(&errors, "i", id);
        g_variant_unref(payload);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(@ai)", g_variant_builder_end(&errors)));
      for (auto& [i, e] : todo) impl->menu_event(i, e);
    } else if (m == "AboutToShow") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (m == "AboutToShowGroup") {
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    }
  }

  static GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError**, gpointer) {
    std::string n = name;
    if (n == "Version") return g_variant_new_uint32(3);
    if (n == "TextDirection") return g_variant_new_string("ltr");
    if (n == "Status") return g_variant_new_string("normal");
    if (n == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }

  void menu_event(gint32 id, const std::string& event) {
    const MenuItemSpec* m = item(id);
    if (!m || event != "clicked" || m->kind == MenuItemSpec::Kind::separator) return;
    std::string item_id = m->id;
    if (self->spec_.on_menu) self->spec_.on_menu(self->app_, item_id);
  }

  void register_with_watcher() {
    g_dbus_connection_call(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                           g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           -1, nullptr, nullptr, nullptr);
  }
};

SniTray::SniTray(App& app, GDBusConnection* bus, TraySpec spec)
    : app_(app), spec_(std::move(spec)), impl_(new Impl{this}) {
  if (!bus) return;
  impl_->bus = G_DBUS_CONNECTION(g_object_ref(bus));
  GError* error = nullptr;
  impl_->item_info = g_dbus_node_info_new_for_xml(kItemXml, &error);
  impl_->menu_info = g_dbus_node_info_new_for_xml(kMenuXml, &error);
  static const GDBusInterfaceVTable item_vtable{Impl::item_call, Impl::item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{Impl::menu_call, Impl::menu_property, nullptr, {}};
  impl_->item_reg = g_dbus_connection_register_object(
      bus, kItemPath, impl_->item_info->interfaces[0], &item_vtable, impl_, nullptr, &error);
  if (!impl_->item_reg) {
    std::string message = error ? error->message : "cannot export the tray icon";
    g_clear_error(&error);
    throw std::runtime_error(message);
  }
  impl_->menu_reg = g_dbus_connection_register_object(
      bus, kMenuPath, impl_->menu_info->interfaces[0], &menu_vtable, impl_, nullptr, &error);
  if (!impl_->menu_reg) {
    std::string message = error ? error->message : "cannot export the tray menu";
    g_clear_error(&error);
    throw std::runtime_error(message);
  }
  impl_->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                    std::to_string(next_tray_number++);
  impl_->name_id =
      g_bus_own_name_on_connection(bus, impl_->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);
  // Register now and again whenever a notifier host (re)appears.
  impl_->watch_id = g_bus_watch_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<Impl*>(data)->watched = true;
        static_cast<Impl*>(data)->register_with_watcher();
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<Impl*>(data)->watched = false;
      },
      impl_, nullptr);
}

SniTray::~SniTray() {
  if (impl_->bus) {
    if (impl_->watch_id) g_bus_unwatch_name(impl_->watch_id);
    if (impl_->name_id) g_bus_unown_name(impl_->name_id);
    if (impl_->item_reg) g_dbus_connection_unregister_object(impl_->bus, impl_->item_reg);
    if (impl_->menu_reg) g_dbus_connection_unregister_object(impl_->bus, impl_->menu_reg);
    g_object_unref(impl_->bus);
  }
  if (impl_->item_info) g_dbus_node_info_unref(impl_->item_info);
  if (impl_->menu_info) g_dbus_node_info_unref(impl_->menu_info);
  if (impl_->icon) g_variant_unref(impl_->icon);
  delete impl_;
}

bool SniTray::shown() const {
  return impl_->watched;
}

bool SniTray::set_tooltip(const std::string& text) {
  on_main([this, text] {
    spec_.tooltip = text;
    impl_->emit_item_signal("NewToolTip");
  });
  return true;
}

bool SniTray::set_menu_checked(const std::string& item_id, bool checked) {
  bool found = false;
  for (const auto& m : spec_.menu) found = found || (m.id == item_id);
  if (!found) return false;
  on_main([this, item_id, checked] {
    for (size_t i = 0; i < spec_.menu.size(); ++i) {
      auto& m = spec_.menu[i];
      if (m.id != item_id) continue;
      m.checked = checked;
      if (!impl_->bus) continue;
      GVariantBuilder updated;
      g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
      g_variant_builder_add(&updated, "(i@a{sv})", static_cast<gint32>(i + 1),
                            impl_->item_properties(static_cast<gint32>(i + 1)));
      g_dbus_connection_emit_signal(
          impl_->bus, nullptr, kMenuPath, "com.canonical.dbusmenu", "ItemsPropertiesUpdated",
          g_variant_new("(@a(ia{sv})@a(ias))", g_variant_builder_end(&updated),
                        g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)),
          nullptr);
    }
  });
  return true;
}

}  // namespace velmo::linux_host
