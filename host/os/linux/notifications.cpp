// The page's notifications on the desktop: the web view hands each one to
// the host, which shows nothing of its own and passes it to the notifier;
// the desktop's answers come back to the page's notification object.

#include "os/linux/fdo_notifier.hpp"
#include "os/linux/linux_app.hpp"

namespace velmo::linux_host {
namespace {

// Without a session bus there is nobody to show notifications to: each
// notice is answered so and ends at once.
class NoNotifier final : public Notifier {
 public:
  Id show(const Notice&, NoticeEvents events) override {
    if (events.answered) events.answered(std::string(NO_NOTIFICATION_SERVICE));
    if (events.closed) events.closed();
    return next_++;
  }
  void close(Id) override {}
  void check_service(std::function<void(bool)> answer) override { answer(false); }

 private:
  Id next_ = 1;
};

struct NoticeBinding {
  PageNotifications* notices;
  PageNotifications::Key key;
};

}  // namespace

void LinuxApp::start_notifications() {
  if (bus_)
    notifier_ = std::make_unique<FdoNotifier>(
        bus_, FdoNotifier::Identity{context_->package.product_name, context_->identifier,
                                    context_->identifier});
  else
    notifier_ = std::make_unique<NoNotifier>();
  page_notices_ = std::make_unique<PageNotifications>(*notifier_, [this](const std::string& token) {
    if (builder_.on_notification_chosen) builder_.on_notification_chosen(*this, token);
  });
}

gboolean LinuxApp::on_show_notification(WebKitWebView*, WebKitNotification* n, gpointer data) {
  auto* self = static_cast<LinuxApp*>(data);
  const gchar* title = webkit_notification_get_title(n);
  const gchar* body = webkit_notification_get_body(n);
  g_object_ref(n);
  PageNotice page;
  page.click = [n] { webkit_notification_clicked(n); };
  page.close = [n] {
    g_object_ref(n);
    webkit_notification_close(n);
    g_object_unref(n);
  };
  PageNotifications& notices = *self->page_notices_;
  auto key = notices.show(Notice{title ? title : "", body ? body : ""}, page);
  if (!notices.is_open(key)) {
    g_object_unref(n);
    return TRUE;
  }
  g_signal_connect_data(
      n, "closed", G_CALLBACK(on_notification_closed), new NoticeBinding{&notices, key},
      [](gpointer p, GClosure*) { delete static_cast<NoticeBinding*>(p); }, GConnectFlags(0));
  return TRUE;
}

// The page closed it, or we did on the desktop's word.
void LinuxApp::on_notification_closed(WebKitNotification* n, gpointer data) {
  auto* binding = static_cast<NoticeBinding*>(data);
  binding->notices->page_closed(binding->key);
  g_signal_handlers_disconnect_by_func(n, reinterpret_cast<gpointer>(on_notification_closed), data);
  // Still inside the object's own signal: let go of it afterwards.
  g_idle_add(
      [](gpointer object) -> gboolean {
        g_object_unref(object);
        return G_SOURCE_REMOVE;
      },
      n);
}

}  // namespace velmo::linux_host
