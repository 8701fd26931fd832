#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "framework/http_client.hpp"

namespace velmo::transfer {

// A download in flight for its scope: how to stop it, and its part file.
class RunningDownload {
 public:
  RunningDownload(std::shared_ptr<HttpControl> control, std::filesystem::path part);
  ~RunningDownload();
  RunningDownload(const RunningDownload&) = delete;
  RunningDownload& operator=(const RunningDownload&) = delete;

 private:
  std::uint64_t id_;
};

// Stops every download in flight and removes its part file: the program is
// quitting, and no download of it will end.
void end_every_download();

}  // namespace velmo::transfer
