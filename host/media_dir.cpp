#include "media_dir.hpp"

namespace velmo {
namespace {

std::optional<std::filesystem::path>& media_dir_cell() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

}  // namespace

const std::optional<std::filesystem::path>& media_dir() {
  return media_dir_cell();
}

void set_media_dir(std::filesystem::path dir) {
  auto& cell = media_dir_cell();
  if (!cell) cell = std::move(dir);
}

void set_media_dir_for_testing(std::optional<std::filesystem::path> dir) {
  media_dir_cell() = std::move(dir);
}

}  // namespace velmo
