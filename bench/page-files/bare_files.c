/* The floor for message files in the page: a bare WebKitGTK window on the
 * same toolkit, whose page (app://localhost/) fetches "bvfile" URLs that are
 * served from memory through the web view's own memory stream, with the
 * headers the program gives a file. Nothing of the program is in it.
 *
 * A URL's path names the answer: /<bytes>/<name>, so
 * bvfile://localhost/31457280/movie.mp4 is 30 MiB of fixed random bytes with
 * the type its name's extension gives.
 *
 * It prints "ready" once the page has loaded; then it reads a line at a time
 * on stdin, a JSON value, calls the async function of the script file with it
 * as `args` and prints what the function answers on one line.
 * Usage: bare_files <script file> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

enum { MOST = 64 << 20 };

static guchar *bytes;
static char *script;
static WebKitWebView *view;

static const char *type_of(const char *name) {
  const char *dot = strrchr(name, '.');
  if (dot && strcmp(dot, ".mp4") == 0) return "video/mp4";
  if (dot && strcmp(dot, ".png") == 0) return "image/png";
  if (dot && strcmp(dot, ".html") == 0) return "text/html";
  return "application/octet-stream";
}

static void answer(WebKitURISchemeRequest *request, GInputStream *stream, gint64 length,
                   const char *type) {
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "content-type", type);
  soup_message_headers_append(headers, "accept-ranges", "bytes");
  soup_message_headers_append(headers, "cache-control", "private, max-age=31536000, immutable");
  char length_text[32];
  snprintf(length_text, sizeof length_text, "%" G_GINT64_FORMAT, length);
  soup_message_headers_append(headers, "content-length", length_text);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "app://localhost");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

static void serve_page(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  static const char page[] =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Files</title>"
      "</head><body></body></html>";
  GInputStream *stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, NULL);
  answer(request, stream, sizeof page - 1, "text/html");
  g_object_unref(stream);
}

static void serve_file(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  char *end = NULL;
  unsigned long long size = path[0] == '/' ? strtoull(path + 1, &end, 10) : 0;
  if (!end || *end != '/' || size == 0 || size > MOST) {
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream *stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, NULL);
  answer(request, stream, (gint64)size, type_of(end));
  g_object_unref(stream);
}

static void called(GObject *source, GAsyncResult *result, gpointer unused) {
  (void)unused;
  GError *error = NULL;
  JSCValue *value = webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    printf("{\"error\":\"%s\"}\n", error->message);
    g_error_free(error);
  } else {
    char *text = jsc_value_to_string(value);
    printf("%s\n", text);
    g_free(text);
    g_object_unref(value);
  }
  fflush(stdout);
}

static gboolean on_line(GIOChannel *channel, GIOCondition condition, gpointer unused) {
  (void)condition;
  (void)unused;
  char *line = NULL;
  gsize length = 0;
  GIOStatus status = g_io_channel_read_line(channel, &line, &length, NULL, NULL);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (!line) return G_SOURCE_CONTINUE;
  g_strchomp(line);
  GVariantDict args;
  g_variant_dict_init(&args, NULL);
  g_variant_dict_insert(&args, "args", "s", line);
  webkit_web_view_call_async_javascript_function(view, script, -1, g_variant_dict_end(&args), NULL,
                                                 NULL, NULL, called, NULL);
  g_free(line);
  return G_SOURCE_CONTINUE;
}

static void load_changed(WebKitWebView *web_view, WebKitLoadEvent event, gpointer unused) {
  (void)web_view;
  (void)unused;
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("ready\n");
  fflush(stdout);
  GIOChannel *in = g_io_channel_unix_new(0);
  g_io_add_watch(in, G_IO_IN | G_IO_HUP, on_line, NULL);
}

int main(int argc, char **argv) {
  if (argc < 2 || !g_file_get_contents(argv[1], &script, NULL, NULL)) {
    fprintf(stderr, "usage: %s <script file>\n", argv[0]);
    return 2;
  }
  bytes = g_malloc(MOST);
  for (size_t i = 0; i < MOST; i += 4) *(guint32 *)(bytes + i) = g_random_int();
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_get_default();
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "bvfile");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bvfile");
  webkit_web_context_register_uri_scheme(context, "app", serve_page, NULL, NULL);
  webkit_web_context_register_uri_scheme(context, "bvfile", serve_file, NULL, NULL);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
