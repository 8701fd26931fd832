#include "framework/page_scripts.hpp"

namespace velmo {

const std::vector<std::string>& page_scripts() {
  static const std::vector<std::string> scripts{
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
