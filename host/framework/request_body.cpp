#include "framework/request_body.hpp"

#include <utility>

#include "framework/command.hpp"
#include "framework/ipc_protocol.hpp"

namespace velmo {

RequestBodyReader::RequestBodyReader(std::string scheme, SchemeRequest request)
    : scheme_(std::move(scheme)),
      request_(std::move(request)),
      limit_(scheme_ == "ipc" && has_json_args(request_) ? COMMAND_ARGS_MAX : REQUEST_BODY_MAX) {}

RequestBodyReader::Step RequestBodyReader::add(std::string_view piece) {
  if (piece.empty()) return Step::whole;
  if (request_.body.size() + piece.size() > limit_) return Step::too_large;
  request_.body.append(piece);
  return Step::more;
}

SchemeResponse RequestBodyReader::unread(bool too_large) const {
  const int status = too_large ? 413 : 400;
  if (scheme_ != "ipc") return SchemeResponse{status, {}, {}};
  return ipc_answer(
      status, to_json_text(Json(too_large ? REQUEST_TOO_LARGE : "The request could not be read.")));
}

}  // namespace velmo
