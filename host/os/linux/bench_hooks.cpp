#include "os/linux/bench_hooks.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velmo::linux_host {
namespace {

void bench_mark(int fd, const char* what) {
  std::string line = std::string(what) + " " + std::to_string(g_get_monotonic_time()) + "\n";
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
}

void bench_after_paint(GdkFrameClock* clock, gpointer data) {
  int fd = GPOINTER_TO_INT(data);
  bench_mark(fd, "first-paint");
  close(fd);
  g_signal_handlers_disconnect_by_data(clock, data);
}

void bench_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  static const char* names[] = {"load-started", "load-redirected", "load-committed",
                                "load-finished"};
  bench_mark(GPOINTER_TO_INT(data), names[event]);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
    g_signal_connect(clock, "after-paint", G_CALLBACK(bench_after_paint), data);
    gtk_widget_queue_draw(GTK_WIDGET(view));
  }
}

}  // namespace

void watch_first_paint(WebKitWebView* view) {
  const char* fd_text = g_getenv("VELMO_BENCH_READY_FD");
  if (!fd_text) return;
  int fd = std::atoi(fd_text);
  bench_mark(fd, "window");
  g_signal_connect(view, "load-changed", G_CALLBACK(bench_load_changed), GINT_TO_POINTER(fd));
}

}  // namespace velmo::linux_host
