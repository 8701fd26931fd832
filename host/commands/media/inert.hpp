#pragma once

#include <string>
#include <string_view>

#include "framework/scheme.hpp"

namespace velmo {

// A file from the service is someone's upload: whatever it says it is, the
// web view must never run it in the media origin, where every fetch carries
// the user's token. Only types the web view shows without running anything
// keep their name; every other goes out as a plain download.
bool is_render_safe_type(std::string_view content_type);

// The type a media answer carries for a stored type.
std::string served_content_type(std::string_view stored_type);

// The content-security policy of a media answer of this served type: nothing
// loads or runs inside it; a PDF's viewer page may only style itself.
std::string media_policy(std::string_view served_type);

// Makes any media answer inert: its type as served_content_type says, no
// sniffing, and the policy media_policy gives.
SchemeResponse inert_media_answer(SchemeResponse answer);

}  // namespace velmo
