// Programs as Linux runs them: ELF files of this machine.
#include "os/executable.hpp"

#include <elf.h>

#include <cstdint>
#include <cstring>

namespace velmo::os {
namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kMachine = EM_ARM;
#else
#error "unknown machine: name its ELF machine here"
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::uint16_t half_at(std::string_view h, std::size_t at) {
  auto b0 = static_cast<unsigned char>(h[at]), b1 = static_cast<unsigned char>(h[at + 1]);
  return kData == ELFDATA2LSB ? static_cast<std::uint16_t>(b0 | b1 << 8)
                              : static_cast<std::uint16_t>(b1 | b0 << 8);
}

}  // namespace

bool runs_here(std::string_view h) {
  if (h.size() < 20 || std::memcmp(h.data(), ELFMAG, SELFMAG) != 0) return false;
  if (static_cast<unsigned char>(h[EI_CLASS]) != kClass ||
      static_cast<unsigned char>(h[EI_DATA]) != kData)
    return false;
  std::uint16_t type = half_at(h, 16);
  return (type == ET_EXEC || type == ET_DYN) && half_at(h, 18) == kMachine;
}

}  // namespace velmo::os
