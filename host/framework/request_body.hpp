#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/scheme.hpp"

namespace velmo {

// The largest request body the page may send: an upload's chunk or a photo
// is far smaller. A command's JSON arguments have a much lower limit of their
// own, and reading stops there.
inline constexpr std::size_t REQUEST_BODY_MAX = 64u << 20;
// How much of a body the backend asks its stream for at a time.
inline constexpr std::size_t REQUEST_BODY_PIECE = 256u << 10;

// Gathers the body of a request to one of the program's schemes as the web
// view hands it over, a piece at a time, within the limit of its kind.
class RequestBodyReader {
 public:
  enum class Step { more, whole, too_large };

  RequestBodyReader(std::string scheme, SchemeRequest request);

  // Takes the next piece; an empty one is the end of the body.
  Step add(std::string_view piece);
  // The request with its whole body, once `add` answered `whole`.
  SchemeRequest take() { return std::move(request_); }
  // The answer when the body could not be read (the stream broke off) or
  // grew too large: the page reads an ipc failure's text.
  SchemeResponse unread(bool too_large) const;

 private:
  std::string scheme_;
  SchemeRequest request_;
  std::size_t limit_;
};

}  // namespace velmo
