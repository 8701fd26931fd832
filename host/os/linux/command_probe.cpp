#include "os/linux/command_probe.hpp"

#include "framework/json_read.hpp"

#include <stdexcept>
#include <string>

namespace velmo::linux_host {
namespace {

constexpr char kProbePath[] = "/com/torvane/velmo/CommandProbe";

// Invoke(name, JSON arguments) answers (true, JSON value) or (false, message).
constexpr char kProbeXml[] = R"XML(<node>
 <interface name="com.torvane.velmo.CommandProbe">
  <method name="Invoke">
   <arg name="name" type="s" direction="in"/>
   <arg name="args" type="s" direction="in"/>
   <arg name="ok" type="b" direction="out"/>
   <arg name="answer" type="s" direction="out"/>
  </method>
 </interface>
</node>)XML";

}  // namespace

CommandProbe::CommandProbe(GDBusConnection* bus, CommandRunner run)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), run_(std::move(run)) {
  info_ = g_dbus_node_info_new_for_xml(kProbeXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, kProbePath, info_->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
}

CommandProbe::~CommandProbe() {
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  g_dbus_node_info_unref(info_);
  g_object_unref(bus_);
}

void CommandProbe::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<CommandProbe*>(data);
  const gchar* name = nullptr;
  const gchar* args = nullptr;
  g_variant_get(params, "(&s&s)", &name, &args);
  Invocation inv;
  inv.name = name;
  if (!json_depth_within(args)) {
    std::string text = too_deep_text(inv.name);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(bs)", FALSE, text.c_str()));
    return;
  }
  try {
    inv.args = Json::parse(*args ? args : "{}");
  } catch (const std::exception& e) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(bs)", FALSE, e.what()));
    return;
  }
  // The invocation is answered once, from whichever thread the command ends on.
  self->run_(std::move(inv), [invocation](Reply r) {
    std::string text = r.ok ? r.dump() : r.error;
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(bs)", r.ok ? TRUE : FALSE, text.c_str()));
  });
}

}  // namespace velmo::linux_host
