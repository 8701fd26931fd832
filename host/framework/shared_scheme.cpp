#include "framework/shared_scheme.hpp"

#include <optional>
#include <utility>

#include "framework/ipc_protocol.hpp"

namespace velmo {
namespace {

std::optional<SchemeResponse> preflight_answer(const SchemeRequest& request) {
  if (request.method != "OPTIONS" || !from_app_origin(request)) return std::nullopt;
  return SchemeResponse{204,
                        {{"Access-Control-Allow-Origin", APP_ORIGIN},
                         {"Access-Control-Allow-Methods", "GET"},
                         {"Access-Control-Allow-Headers", "range"},
                         {"Access-Control-Max-Age", "600"}},
                        {}};
}

void allow_app_origin(SchemeResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", APP_ORIGIN);
  response.headers.emplace_back("Access-Control-Expose-Headers",
                                "Content-Range, Accept-Ranges, Content-Length");
}

}  // namespace

void serve_shared_scheme(App& app, const SchemeHandler& handler, SchemeRequest request,
                         SchemeResponder respond) {
  if (auto preflight = preflight_answer(request)) {
    respond(std::move(*preflight));
    return;
  }
  if (from_app_origin(request)) {
    respond = [inner = std::move(respond)](SchemeResponse response) {
      allow_app_origin(response);
      inner(std::move(response));
    };
  }
  handler(app, std::move(request), std::move(respond));
}

}  // namespace velmo
