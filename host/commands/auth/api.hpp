#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/command.hpp"
#include "framework/runtime.hpp"
#include "os/app.hpp"
#include "service/api_path.hpp"
#include "service/api_reply.hpp"

namespace velmo {

// The largest profile picture api_form_upload takes.
inline constexpr std::size_t MAX_PHOTO_BYTES = 10'485'760;

// The method upper-cased, or nothing when it is empty or not an HTTP token.
std::optional<std::string> parse_method(std::string_view method);

// type "/" subtype, optionally followed by "; name=value" parameters.
bool is_mime_type(std::string_view text);

// The command bodies.
Task<Reply> api_request(App& app, Invocation inv);
Task<Reply> api_form_upload(App& app, Invocation inv);

}  // namespace velmo
