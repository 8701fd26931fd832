#pragma once

#include "platform/app.hpp"

namespace velmo::linux_host {

// The desktop of this session: GIO's default handlers, the file manager's
// ShowItems on the session bus, the XDG user folders.
class LinuxDesktop final : public Desktop, public KnownFolders {
 public:
  std::optional<std::string> open_file(const std::filesystem::path& file) override;
  std::optional<std::string> show_item(const std::filesystem::path& entry) override;
  std::optional<std::string> open_uri(const std::string& uri) override;
  std::optional<std::string> open_notification_settings() override;
  bool is_program_type(const std::string& name, std::string_view head) override;

  std::optional<std::filesystem::path> downloads() override;
  std::optional<std::filesystem::path> local_data() override;
};

}  // namespace velmo::linux_host
