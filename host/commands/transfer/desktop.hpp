#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "commands/transfer/settings.hpp"

namespace velmo::transfer {

// True for a file that would run rather than show when opened: anything
// with an execute bit, an executable or shared object, a script (by type or
// by "#!"), a desktop entry, or a Windows program.
bool runs_when_opened(const std::filesystem::path& file);

// The desktop of this session: GIO's default handlers and the file
// manager's ShowItems on the session bus.
class SystemDesktop : public Desktop {
 public:
  std::optional<std::string> open_default(const std::filesystem::path& file) override;
  std::optional<std::string> show_item(const std::filesystem::path& entry) override;
};

// Opens a saved file, but only shows it in its folder when opening it
// would run it. Failures are ignored by the caller.
void open_saved_file(Desktop& desktop, const std::filesystem::path& file);

}  // namespace velmo::transfer
