// The release feed under /releases/velmo/dev/.
#include "../app.hpp"

namespace devserver {

void add_release_routes(App& app) {
  app.router.add("GET", "/releases/velmo/dev/latest.json", [&app](Request& req) {
    return text_response(200, app.release.latest(req.origin()).dump(2), "application/json");
  });
  app.router.add("GET", "/releases/velmo/dev/changelog.json", [&app](Request&) {
    return text_response(200, app.release.changelog(), "application/json");
  });
  app.router.add("GET", "/releases/velmo/dev/{file}", [&app](Request& req) {
    auto bytes = app.release.package(req.params["file"]);
    if (!bytes) return text_response(404, "Not found.\n", "text/plain");
    HttpResponse res = text_response(200, *bytes, "application/octet-stream");
    res.set(http::field::content_disposition,
            "attachment; filename=\"" + app.release.package_name() + "\"");
    return res;
  });
}

}  // namespace devserver
