#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os/app.hpp"

namespace velmo::linux_host {

// The desktop of this session: GIO's default handlers, the file manager's
// ShowItems on the session bus, the XDG user folders. Programs are started
// and D-Bus is asked without waiting on the main thread.
class LinuxDesktop final : public Desktop, public KnownFolders {
 public:
  void open_file(const std::filesystem::path& file, Done done) override;
  void show_item(const std::filesystem::path& entry, Done done) override;
  void open_uri(const std::string& uri, Done done) override;
  Failure open_notification_settings() override;
  bool is_program_type(const std::string& name, std::string_view head) override;

  std::optional<std::filesystem::path> downloads() override;
  std::optional<std::filesystem::path> local_data() override;
};

// The programs that may show the notification settings, in the order they
// are tried: the current desktop's own (by XDG_CURRENT_DESKTOP, a list of
// names split at ":"), then every other known one.
std::vector<std::vector<std::string>> notification_settings_programs(
    const std::string& current_desktop);

// Starts the first of `programs` that is installed (`installed` tells by its
// name); when none is, tries the first anyway, so that its error is answered.
Failure start_first_installed(const std::vector<std::vector<std::string>>& programs,
                              const std::function<bool(const std::string&)>& installed);

}  // namespace velmo::linux_host
