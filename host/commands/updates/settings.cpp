#include "commands/updates/settings.hpp"

#include "context/constants.hpp"

namespace velmo::updates {

std::string UpdaterSettings::package_name(const std::string& version) const {
  return "velmo_" + version + "_" + platform + ".tar.gz";
}

UpdaterSettings program_updater_settings(const std::string& bus_name) {
  UpdaterSettings settings;
  settings.release_dir = channel::RELEASE_DIR;
  settings.program = running_program_image(bus_name);
  return settings;
}

}  // namespace velmo::updates
