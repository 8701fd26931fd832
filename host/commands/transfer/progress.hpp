#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace velmo {
class App;
}

namespace velmo::transfer {

inline constexpr char UPLOAD_PROGRESS[] = "upload:progress";
inline constexpr char DOWNLOAD_PROGRESS[] = "download:progress";
inline constexpr char UPLOAD_PART[] = "upload:part";

// Bytes between two progress events: 1 % of the file, never under 256 KiB.
inline std::uint64_t progress_step(std::uint64_t total) {
  return std::max<std::uint64_t>(total / 100, 262144);
}

// Emits {"id","sent","total"} under `event` to every web view.
void emit_progress(App& app, const char* event, const std::string& id, std::uint64_t sent,
                   std::uint64_t total);

}  // namespace velmo::transfer
