#include "commands/transfer/saved_file.hpp"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/app.hpp"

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
  // Desktop entries, installers and disk images are recognised by name,
  // whatever their content: their default programs install or mount them.
  if (has_installer_extension(name)) return true;
  return desktop.is_program_type(name, head);
}

bool has_installer_extension(const std::string& name) {
  static constexpr const char* EXTENSIONS[] = {".desktop",    ".deb",  ".rpm",      ".flatpak",
                                               ".flatpakref", ".snap", ".appimage", ".run",
                                               ".iso",        ".img"};
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* extension : EXTENSIONS) {
    std::string_view tail(extension);
    if (lower.size() >= tail.size() &&
        lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0)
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
