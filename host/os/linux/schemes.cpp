// The program's URL schemes in the web view: the app origin, ipc and the
// schemes of the command families (media), each request read into a
// SchemeRequest and answered once, on the main thread.

#include <libsoup/soup.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "framework/app_origin.hpp"
#include "framework/delivery_window.hpp"
#include "framework/ipc_protocol.hpp"
#include "framework/page_permissions.hpp"
#include "framework/request_body.hpp"
#include "framework/request_path.hpp"
#include "framework/shared_scheme.hpp"
#include "framework/text.hpp"
#include "os/linux/body_input.hpp"
#include "os/linux/linux_app.hpp"
#include "os/linux/main_thread.hpp"
#ifdef VELMO_TEST_BUILD
#include "framework/test_pages.hpp"
#endif

namespace velmo::linux_host {
namespace {

SchemeRequest read_request(WebKitURISchemeRequest* request) {
  SchemeRequest req;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "GET";
  req.uri = webkit_uri_scheme_request_get_uri(request);
  // Not through GLib's parser: it decodes the escapes of characters that
  // need none ("%2D" to "-"), and a rule over the path would pass what the
  // page never asked for.
  req.path = path_as_written(req.uri);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, headers);
    const char *name, *value;
    while (soup_message_headers_iter_next(&it, &name, &value)) {
      req.headers[ascii_lower(name)] = value;
    }
  }
  return req;
}

// A request body being read off the main thread, a piece at a time; `done`
// hears the whole request, or the answer to a body that could not be read.
struct BodyRead {
  RequestBodyReader body;
  GInputStream* stream;
  std::function<void(SchemeRequest)> done;
  std::function<void(SchemeResponse)> failed;
};

void read_body_piece(BodyRead* read) {
  g_input_stream_read_bytes_async(
      read->stream, REQUEST_BODY_PIECE, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
        GError* error = nullptr;
        GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!piece) {
          g_clear_error(&error);
          g_object_unref(read->stream);
          return read->failed(read->body.unread(false));
        }
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(piece, &size));
        const RequestBodyReader::Step step = read->body.add(std::string_view(bytes, size));
        g_bytes_unref(piece);
        if (step == RequestBodyReader::Step::more) return read_body_piece(read.release());
        g_object_unref(read->stream);
        if (step == RequestBodyReader::Step::too_large)
          return read->failed(read->body.unread(true));
        read->done(read->body.take());
      },
      read);
}

// What the web view holds of the bodies it reads, on their way to the page,
// stays within one window for all of them.
const std::shared_ptr<DeliveryWindow>& delivery_window() {
  static const auto window = std::make_shared<DeliveryWindow>();
  return window;
}

// The page of a web view as the delivery window sees it: it confirms what it
// has taken by answering a question sent to it behind the body's pieces,
// through the same channel, whether "Copy" can run there. It is asked from
// the main loop after the web view's read callback has sent its piece on.
std::shared_ptr<DeliveryWindow::Page> delivery_page(WebKitWebView* view) {
  static const char* const kKey = "velmo-delivery-page";
  if (!view) {
    // No page to ask: what is handed over counts as taken at once.
    return std::make_shared<DeliveryWindow::Page>(
        [](std::function<void()> confirmed) { confirmed(); });
  }
  if (auto* page = static_cast<std::shared_ptr<DeliveryWindow::Page>*>(
          g_object_get_data(G_OBJECT(view), kKey)))
    return *page;
  auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weak.get(), view);
  auto page = std::make_shared<DeliveryWindow::Page>([weak](std::function<void()> confirmed) {
    auto* probe = new std::function<void()>([weak, confirmed = std::move(confirmed)] {
      auto* alive = static_cast<WebKitWebView*>(g_weak_ref_get(weak.get()));
      // A web view that went took its page's queue with it.
      if (!alive) return confirmed();
      webkit_web_view_can_execute_editing_command(
          alive, WEBKIT_EDITING_COMMAND_COPY, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> confirmed(
                static_cast<std::function<void()>*>(data));
            GError* error = nullptr;
            webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result,
                                                               &error);
            g_clear_error(&error);
            (*confirmed)();
          },
          new std::function<void()>(confirmed));
      g_object_unref(alive);
    });
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        probe, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  });
  g_object_set_data_full(
      G_OBJECT(view), kKey, new std::shared_ptr<DeliveryWindow::Page>(page),
      [](gpointer p) { delete static_cast<std::shared_ptr<DeliveryWindow::Page>*>(p); });
  return page;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
  gint64 length = -1;
  if (!response.stream) {
    length = static_cast<gint64>(response.body.size());
    response.stream = memory_body(std::move(response.body));
  } else if (response.stream_length) {
    length = static_cast<gint64>(*response.stream_length);
  }
  GInputStream* stream =
      body_input_new(std::move(response.stream), std::move(response.hold), delivery_window(),
                     delivery_page(webkit_uri_scheme_request_get_web_view(request)));
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(
      out, static_cast<guint>(response.status),
      soup_status_get_phrase(static_cast<guint>(response.status)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0)
      webkit_uri_scheme_response_set_content_type(out, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(out, headers);
  webkit_uri_scheme_request_finish_with_response(request, out);
  g_object_unref(out);
}

}  // namespace

void LinuxApp::create_web_context() {
  std::string data_dir = std::string(g_get_user_data_dir()) + "/" + context_->identifier;
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + context_->identifier;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (data_dir + "/webview").c_str(), "base-cache-directory",
      (cache_dir + "/webview").c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  register_scheme("app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
  register_scheme("ipc");
  for (const auto& [scheme, handler] : builder_.schemes) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    register_scheme(scheme);
  }
  // The page's notifications need no asking.
  GList* allowed = nullptr;
  for (const auto& uri : notification_origins())
    allowed = g_list_append(allowed, webkit_security_origin_new_for_uri(uri.c_str()));
  webkit_web_context_initialize_notification_permissions(web_context_, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
#ifdef VELMO_TEST_BUILD
  if (options_.automation) allow_automation();
#endif
}

void LinuxApp::register_scheme(const std::string& scheme) {
  auto* binding = new SchemeBinding{this, scheme};
  webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_scheme_request, binding,
                                         [](gpointer p) { delete static_cast<SchemeBinding*>(p); });
}

void LinuxApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* binding = static_cast<SchemeBinding*>(data);
  binding->app->handle_scheme(binding->scheme, request);
}

// The body, if any, is read without holding up the main thread; the request
// is served once it has all arrived. The answer holds the request only
// weakly: when the web view lets it go unanswered (a page that went, an
// aborted fetch), its life says so and the answer goes nowhere.
void LinuxApp::handle_scheme(const std::string& scheme, WebKitURISchemeRequest* request) {
  SchemeRequest req = read_request(request);
  g_object_weak_ref(
      G_OBJECT(request),
      [](gpointer data, GObject*) {
        auto* life = static_cast<std::shared_ptr<RequestLife>*>(data);
        (*life)->let_go();
        delete life;
      },
      new std::shared_ptr<RequestLife>(req.life));
  auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weak.get(), request);
  auto done = std::make_shared<std::once_flag>();
  SchemeResponder respond = [weak, done](SchemeResponse response) {
    std::call_once(*done, [&] {
      on_main([weak, response = std::move(response)]() mutable {
        auto* alive = static_cast<WebKitURISchemeRequest*>(g_weak_ref_get(weak.get()));
        if (!alive) return;
        finish(alive, std::move(response));
        g_object_unref(alive);
      });
    });
  };
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return serve_scheme(scheme, request, std::move(req), std::move(respond));
  // Held while its body is read.
  g_object_ref(request);
  read_body_piece(new BodyRead{RequestBodyReader(scheme, std::move(req)), body,
                               [this, scheme, request, respond](SchemeRequest whole) {
                                 serve_scheme(scheme, request, std::move(whole), respond);
                                 g_object_unref(request);
                               },
                               [request, respond](SchemeResponse answer) {
                                 g_object_unref(request);
                                 respond(std::move(answer));
                               }});
}

void LinuxApp::serve_scheme(const std::string& scheme, WebKitURISchemeRequest* request,
                            SchemeRequest req, SchemeResponder respond) {
  if (scheme == "app") {
#ifdef VELMO_TEST_BUILD
    if (options_.automation) {
      if (auto page = serve_test_page(options_.test_pages, app_origin_path(req), context_->csp)) {
        respond(std::move(*page));
        return;
      }
    }
#endif
    respond(serve_app_origin(*context_, req));
  } else if (scheme == "ipc") {
    serve_ipc(std::move(req), caller_of(request), std::move(respond));
  } else if (auto it = builder_.schemes.find(scheme); it != builder_.schemes.end()) {
    serve_shared_scheme(*this, it->second, std::move(req), std::move(respond));
  } else {
    respond(SchemeResponse{404, {}, {}});
  }
}

}  // namespace velmo::linux_host
