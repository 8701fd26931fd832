#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo::transfer {

// What the desktop does with a saved file. Behind an interface so tests
// can watch it without starting programs.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens the file with the program the system associates with it.
  // nullopt on success, else the system's error text.
  virtual std::optional<std::string> open_default(const std::filesystem::path& file) = 0;
  // Shows the entry selected in its folder in the file manager.
  virtual std::optional<std::string> show_item(const std::filesystem::path& entry) = 0;
};

// Where transfers go and whom they trust. The program runs with the
// defaults; tests replace parts through the seam below.
// The API base itself comes from the service URLs, with their own seam.
struct TransferSettings {
  // Extra trust anchors (PEM file) for test peers; empty in the program.
  std::string extra_ca_file;
  // The Downloads folder; nullopt when the system has none.
  std::function<std::optional<std::filesystem::path>()> downloads_folder;
  std::shared_ptr<Desktop> desktop;
};

// The settings transfers use now (a copy, safe to keep for one transfer).
TransferSettings transfer_settings();

// The user's Downloads folder as the desktop names it.
std::optional<std::filesystem::path> system_downloads_folder();

namespace testing {
// Test seam: replaces the settings for the rest of the process (or until
// called again). Never called by the program.
void use_transfer_settings(TransferSettings settings);
}  // namespace testing

}  // namespace velmo::transfer
