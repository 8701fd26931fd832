#include "support/file_manager_stub.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <stdexcept>

namespace velmo::transfer::testing {

namespace {
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startupId' direction='in'/></method>"
    "</interface></node>";
}

struct FileManagerStub::Impl {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GDBusConnection* bus = nullptr;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable cv;
  bool owned = false, failed = false;
  unsigned delay_ms = 0;
  std::vector<std::string> shown;

  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (std::string(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const char* startup = nullptr;
      g_variant_get(params, "(as&s)", &uris, &startup);
      const char* uri;
      std::lock_guard lock(impl->mutex);
      while (g_variant_iter_next(uris, "&s", &uri)) impl->shown.emplace_back(uri);
      g_variant_iter_free(uris);
      if (impl->delay_ms > 0) {
        GSource* later = g_timeout_source_new(impl->delay_ms);
        g_source_set_callback(later, answer_now, invocation, nullptr);
        g_source_attach(later, g_main_context_get_thread_default());
        g_source_unref(later);
        return;
      }
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static gboolean answer_now(gpointer invocation) {
    g_dbus_method_invocation_return_value(static_cast<GDBusMethodInvocation*>(invocation), nullptr);
    return G_SOURCE_REMOVE;
  }
};

FileManagerStub::FileManagerStub() : impl_(new Impl) {
  impl_->thread = std::thread([impl = impl_] {
    g_main_context_push_thread_default(impl->context);
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    impl->bus =
        address
            ? g_dbus_connection_new_for_address_sync(
                  address,
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, nullptr, nullptr)
            : nullptr;
    g_free(address);
    bool ok = false;
    if (impl->bus) {
      static const GDBusInterfaceVTable vtable = {&Impl::on_call, nullptr, nullptr, {}};
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      g_dbus_connection_register_object(impl->bus, "/org/freedesktop/FileManager1",
                                        info->interfaces[0], &vtable, impl, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* reply = g_dbus_connection_call_sync(
          impl->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        guint32 code = 0;
        g_variant_get(reply, "(u)", &code);
        ok = code == 1;  // primary owner
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard lock(impl->mutex);
      impl->owned = ok;
      impl->failed = !ok;
    }
    impl->cv.notify_all();
    if (ok) g_main_loop_run(impl->loop);
    if (impl->bus) g_object_unref(impl->bus);
    g_main_context_pop_thread_default(impl->context);
  });
  std::unique_lock lock(impl_->mutex);
  impl_->cv.wait(lock, [&] { return impl_->owned || impl_->failed; });
  if (impl_->failed) {
    lock.unlock();
    impl_->thread.join();
    throw std::runtime_error("could not own org.freedesktop.FileManager1 on the session bus");
  }
}

FileManagerStub::~FileManagerStub() {
  // Quit from inside the loop: a quit that comes before the thread starts running it is lost.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop, nullptr);
  g_source_attach(quit, impl_->context);
  g_source_unref(quit);
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
  delete impl_;
}

void FileManagerStub::answer_after(unsigned milliseconds) {
  std::lock_guard lock(impl_->mutex);
  impl_->delay_ms = milliseconds;
}

std::vector<std::string> FileManagerStub::shown() {
  std::lock_guard lock(impl_->mutex);
  return impl_->shown;
}

}  // namespace velmo::transfer::testing
