#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/command.hpp"
#include "framework/runtime.hpp"
#include "os/app.hpp"

namespace velmo {

// The most of a request that is read.
inline constexpr std::size_t CALLBACK_BUFFER_SIZE = 4096;
inline constexpr std::size_t MAX_EMAIL_BYTES = 254;

// The listener's page; TITLE and BODY are filled in.
inline constexpr char SIGN_IN_PAGE[] =
    "<!doctype html><meta charset=\"utf-8\"><title>Brask Velmo</title>\n"
    "<style>body{margin:0;min-height:100vh;display:grid;place-items:center;background:#17181c;"
    "color:#f1f2f4;font:15px/1.5 -apple-system,Segoe UI,system-ui,sans-serif}\n"
    "main{max-width:360px;padding:28px 30px;border:1px solid #2e3138;border-left:3px solid "
    "#ffd92e}\n"
    "h1{margin:0 0 6px;font-size:20px}p{margin:0;color:#969ba7}b{color:#ffd92e;font-weight:600}"
    "</style>\n"
    "<main><h1>TITLE</h1><p>BODY</p></main>";

// What the listener answers anything that is not a well-formed callback.
inline constexpr char REFUSAL_REPLY[] =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

inline constexpr char SIGN_IN_TIMED_OUT[] = "The browser sign-in timed out. Try again.";
inline constexpr char SIGN_IN_EXPIRED[] = "That sign-in expired. Try again.";

// The S256 proof of RFC 7636: SHA-256 of the verifier in unpadded base64url.
std::string pkce_challenge(std::string_view verifier);

// 1 to 200 ASCII letters, digits, "-" or "_".
bool is_sign_in_value(std::string_view text);

// The address rules of the sign-in screen, on an already trimmed address.
bool is_sign_in_email(std::string_view address);

// Two fresh version-4 UUIDs from the system's random source, 64 hex digits.
std::string new_flow_secret();

// The code and state of a request for "/callback?...", when both are
// present and well-formed; nothing for any other request.
struct SignInCallback {
  std::string code;
  std::string state;
};
std::optional<SignInCallback> parse_callback(std::string_view request_bytes);

// What the listener makes of the bytes one read delivered, for the flow
// with `flow_state`: the reply to write, and this flow's own callback.
struct CallbackAnswer {
  std::string reply;                  // empty for the flow's own callback
  std::optional<SignInCallback> own;  // set for the flow's own callback
};
CallbackAnswer answer_callback_request(std::string_view request_bytes, std::string_view flow_state);

// "&", "<", ">" and the quotation mark as entities.
std::string escape_page_text(std::string_view text);

// The complete HTTP reply carrying the page with this title and body.
std::string sign_in_reply_page(std::string_view title, std::string_view body);

// The message for a refused token exchange.
std::string sign_in_error_text(const Json& answer);

// Whether `state` is the pending sign-in's.
bool matches_pending_sign_in(App& app, const std::string& state);

// The command body: checks the address, opens the listener, makes this the
// current flow, starts its task and answers the sign-in page's URL.
Task<Reply> auth_browser_start(App& app, Invocation inv);

// Ends the pending browser sign-in, if any; runs on the main thread.
Reply auth_browser_cancel(App& app, const Invocation& inv);

}  // namespace velmo
