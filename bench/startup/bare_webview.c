/* The start-up baseline: a bare WebKitGTK window on the same toolkit, showing
 * the same built page through one custom scheme, with no host commands. It
 * announces its first frame after the page loaded as the program does.
 * Usage: bare_webview <built page folder> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static const char *root;
static int ready_fd = -1;

static const char *type_of(const char *path) {
  static const char *types[][2] = {{".html", "text/html"}, {".js", "text/javascript"},
                                   {".css", "text/css"},   {".wasm", "application/wasm"},
                                   {".woff2", "font/woff2"}, {".png", "image/png"}};
  const char *dot = strrchr(path, '.');
  for (size_t i = 0; dot && i < G_N_ELEMENTS(types); i++)
    if (strcmp(dot, types[i][0]) == 0) return types[i][1];
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  char *file = g_build_filename(root, path, NULL);
  gchar *bytes = NULL;
  gsize size = 0;
  GError *error = NULL;
  if (strstr(path, "..") || !g_file_get_contents(file, &bytes, &size, &error)) {
    if (!error) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    GInputStream *stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, type_of(path));
    g_object_unref(stream);
  }
  g_free(file);
}

static void mark(const char *what) {
  char line[64];
  int n = snprintf(line, sizeof line, "%s %" G_GINT64_FORMAT "\n", what, g_get_monotonic_time());
  if (ready_fd >= 0 && write(ready_fd, line, (size_t)n) < 0) ready_fd = -1;
}

static void after_paint(GdkFrameClock *clock, gpointer unused) {
  (void)unused;
  mark("first-paint");
  close(ready_fd);
  ready_fd = -1;
  g_signal_handlers_disconnect_by_func(clock, after_paint, NULL);
}

static void load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer unused) {
  (void)unused;
  if (event != WEBKIT_LOAD_FINISHED || ready_fd < 0) return;
  GdkFrameClock *clock = gtk_widget_get_frame_clock(GTK_WIDGET(view));
  g_signal_connect(clock, "after-paint", G_CALLBACK(after_paint), NULL);
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <built page folder>\n", argv[0]);
    return 2;
  }
  root = argv[1];
  const char *fd = g_getenv("VELMO_BENCH_READY_FD");
  if (fd) ready_fd = atoi(fd);
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "app");
  webkit_web_context_register_uri_scheme(context, "app", serve, NULL, NULL);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
