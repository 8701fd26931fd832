#include "commands/transfer/saved_file.hpp"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "framework/text.hpp"
#include "os/app.hpp"

namespace velmo::transfer {
namespace {

std::string head_bytes(const std::filesystem::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

bool runs_when_opened(Desktop& desktop, const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 0111) && S_ISREG(st.st_mode)) return true;
  std::string head = head_bytes(file, 4096);
  if (head.rfind("#!", 0) == 0 ||
      head.rfind("\x7F"
                 "ELF",
                 0) == 0 ||
      head.rfind("MZ", 0) == 0)
    return true;
  std::string name = file.filename().string();
  // Desktop entries, packages, repositories, installers and disk images are
  // recognised by name, whatever their content, and by type, whatever their
  // name: their default programs install or mount them.
  if (has_installer_extension(name)) return true;
  return desktop.is_program_type(name, head);
}

bool has_installer_extension(const std::string& name) {
  // Packages of the systems' package managers and app stores, repository
  // and app references, installers, the extensions that a program installs
  // into itself when opened (browsers, office suites, editors), and disk
  // images.
  static constexpr std::string_view EXTENSIONS[] = {
      ".desktop", ".deb",  ".udeb", ".rpm",      ".flatpak", ".flatpakref", ".flatpakrepo",
      ".xdgapp",  ".snap", ".run",  ".appimage", ".xbps",    ".ipk",        ".opk",
      ".apk",     ".pkg",  ".msi",  ".msix",     ".appx",    ".msixbundle", ".appxbundle",
      ".xpi",     ".crx",  ".oxt",  ".vsix",     ".iso",     ".img",        ".dmg"};
  std::string lower = ascii_lower(name);
  for (std::string_view tail : EXTENSIONS) {
    if (lower.size() >= tail.size() &&
        lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  // Arch packages carry their compression after the package extension:
  // ".pkg.tar", ".pkg.tar.zst", ".pkg.tar.xz" and so on.
  std::size_t package = lower.rfind(".pkg.tar");
  if (package != std::string::npos) {
    std::string_view rest = std::string_view(lower).substr(package + 8);
    if (rest.empty() || (rest[0] == '.' && rest.find('.', 1) == std::string_view::npos))
      return true;
  }
  return false;
}

void open_saved_file(Desktop& desktop, const std::filesystem::path& file) {
  if (runs_when_opened(desktop, file))
    desktop.show_item(file, nullptr);
  else
    desktop.open_file(file, nullptr);
}

}  // namespace velmo::transfer
