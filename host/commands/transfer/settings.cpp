#include "commands/transfer/settings.hpp"

#include <glib.h>

#include <mutex>

#include "commands/transfer/desktop.hpp"

namespace velmo::transfer {
namespace {

std::mutex settings_mutex;

TransferSettings& current() {
  static TransferSettings settings{{}, system_downloads_folder, std::make_shared<SystemDesktop>()};
  return settings;
}

}  // namespace

std::optional<std::filesystem::path> system_downloads_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

TransferSettings transfer_settings() {
  std::lock_guard lock(settings_mutex);
  return current();
}

void testing::use_transfer_settings(TransferSettings settings) {
  std::lock_guard lock(settings_mutex);
  current() = std::move(settings);
}

}  // namespace velmo::transfer
