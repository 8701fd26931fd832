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
  // Desktop entries are recognised by name too, whatever their content.
  if (name.size() >= 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) return true;
  return desktop.is_program_type(name, head);
}

void open_saved_file(Desktop& desktop, const std::filesystem::path& file) {
  if (runs_when_opened(desktop, file))
    desktop.show_item(file, nullptr);
  else
    desktop.open_file(file, nullptr);
}

}  // namespace velmo::transfer
