#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "framework/command.hpp"
#include "framework/runtime.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

inline constexpr std::uint64_t MAX_UPLOAD_BYTES = 524288000;  // 500 MiB
inline constexpr char TOO_LARGE[] = "Files up to 500 MB.";
inline constexpr char NOT_A_TARGET[] = "Not somewhere a file may be sent.";
inline constexpr char NO_UPLOAD_NAMED[] = "No upload named.";
inline constexpr char CANCELLED[] = "cancelled";
// An upload that gets no chunk from the page for this long is given up.
inline constexpr std::chrono::minutes UPLOAD_IDLE_LIMIT{5};
inline constexpr char STOPPED[] = "stopped";
inline constexpr char UPLOAD_CUT_OFF[] =
    "The upload was cut off. Check your connection and try again.";
inline constexpr char UPLOAD_OVERRAN[] = "The upload was longer than its file. Try again.";

// The failure of a byte command that was given JSON instead.
inline std::string expected_bytes_error() {
  return "Expected the file's bytes.";
}

// One streamed upload: open, chunks, finish; abort and forget at any time.
Task<Reply> upload_open(App& app, Invocation inv);
Task<Reply> upload_chunk(App& app, Invocation inv);
Task<Reply> upload_finish(App& app, Invocation inv);
Reply upload_abort(App& app, const Invocation& inv);
Reply upload_forget(App& app, const Invocation& inv);

// Stops and forgets every running upload: the page that sent them is gone.
void abort_every_upload();

// How long quitting waits for the service to hear that its pending uploads
// are given up; one that has not answered by then lets them expire.
inline constexpr std::chrono::seconds GIVE_UP_LIMIT{3};

// Stops every running upload and gives up its pending upload on the
// service, waiting at most GIVE_UP_LIMIT: the program is quitting, and no
// page will post or cancel them any more.
void give_up_every_upload();

}  // namespace velmo::transfer
