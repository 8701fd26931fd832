#pragma once

#include <filesystem>
#include <string>

#include "os/app.hpp"

namespace velmo::linux_host {

// Start at login as an XDG autostart entry in $XDG_CONFIG_HOME/autostart.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::string app_id, std::string product_name);
  Result<bool> is_enabled() override;
  Failure enable() override;
  Failure disable() override;

  std::filesystem::path entry_path() const;

 private:
  std::string app_id_;
  std::string product_name_;
};

}  // namespace velmo::linux_host
