#include "framework/page_scripts.hpp"

#include "framework/ipc_protocol.hpp"
#include "framework/request_body.hpp"

namespace velmo {

namespace {

// Commands whose body is past the host's limit for its kind are refused in
// the page, as the host would refuse them, before the body leaves it: the web
// view hands the host a request only once all of its body has crossed over,
// and the commands sent after it wait behind that. A body whose size cannot
// be told without reading it (a stream, a form) goes as it is.
std::string command_limits_script() {
  return R"JS((function () {
  var send = window.fetch;
  if (typeof send !== "function") return;
  var ARGS_MAX = )JS" +
         std::to_string(COMMAND_ARGS_MAX) + ", BODY_MAX = " + std::to_string(REQUEST_BODY_MAX) +
         R"JS(;
  function beyond(body, limit) {
    if (typeof body === "string") {
      // A UTF-16 unit is one to three bytes of UTF-8.
      if (body.length > limit) return true;
      if (body.length * 3 <= limit) return false;
      return new TextEncoder().encode(body).length > limit;
    }
    if (body instanceof Blob) return body.size > limit;
    if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) return body.byteLength > limit;
    return false;
  }
  window.fetch = function (input, init) {
    try {
      var url = typeof input === "string" ? input : input instanceof URL ? input.href : "";
      if (url.lastIndexOf("ipc://localhost/", 0) === 0 && init && init.body != null) {
        var type = new Headers(init.headers).get("Content-Type") || "";
        if (beyond(init.body, type.lastIndexOf("application/json", 0) === 0 ? ARGS_MAX : BODY_MAX))
          return Promise.resolve(new Response(JSON.stringify()JS" +
         to_json_text(Json(REQUEST_TOO_LARGE)) + R"JS(), { status: 413,
            headers: { "Content-Type": "application/json" } }));
      }
    } catch (_) {}
    return send.apply(this, arguments);
  };
})();)JS";
}

}  // namespace

const std::vector<std::string>& page_scripts() {
  static const std::vector<std::string> scripts{
      command_limits_script(),
      // Which host the page runs in.
      R"JS(Object.defineProperty(window, "__VELMO_HOST__", { value: Object.freeze({ platform: "linux" }) });)JS",
      // The hub the host delivers events to; the page's bridge subscribes.
      R"JS((function () {
  var subscribers = [];
  Object.defineProperty(window, "__VELMO_IPC__", { value: Object.freeze({
    emit: function (name, payload) {
      for (var i = 0; i < subscribers.length; i++) {
        try { subscribers[i](name, payload); } catch (e) { console.error(e); }
      }
    },
    subscribe: function (fn) { subscribers.push(fn); }
  }) });
})();)JS",
      // Links meant for a new window open in the system's handler, not in
      // the web view.
      R"JS(document.addEventListener("click", function (e) {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  var a = e.target && e.target.closest ? e.target.closest("a[href]") : null;
  if (!a || !(a.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
  var url;
  try { url = new URL(a.href, location.href); } catch (_) { return; }
  if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
  e.preventDefault();
  fetch("ipc://localhost/" + encodeURIComponent("plugin:opener|open_url"), {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ url: url.href })
  }).catch(function () {});
});)JS",
  };
  return scripts;
}

std::string event_script(const std::string& event, const Json& payload) {
  return "location.protocol===\"app:\"&&location.host===\"localhost\"&&window.__VELMO_IPC__&&"
         "window.__VELMO_IPC__.emit(" +
         to_json_text(Json(event)) + "," + to_json_text(payload) + ")";
}

}  // namespace velmo
