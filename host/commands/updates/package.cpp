#include "commands/updates/package.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "os/executable.hpp"

namespace velmo::updates {
namespace {

constexpr std::size_t kBlock = 512;

// The gzip layer: inflated bytes on demand.
class Inflater {
 public:
  explicit Inflater(const PackageReader& read) : read_(read) {
    std::memset(&z_, 0, sizeof z_);
    ok_ = inflateInit2(&z_, 15 + 16) == Z_OK;
  }
  ~Inflater() { inflateEnd(&z_); }

  enum class Status { data, end, corrupt, read_failed };

  // Fills `out` completely unless the stream ends first; `got` says how far.
  Status read_exact(char* out, std::size_t n, std::size_t& got) {
    got = 0;
    if (!ok_) return Status::corrupt;
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(n);
    while (z_.avail_out > 0 && !ended_) {
      if (z_.avail_in == 0 && !input_done_) {
        auto n_in = read_(in_.data(), in_.size());
        if (!n_in) return Status::read_failed;
        input_done_ = *n_in == 0;
        z_.next_in = reinterpret_cast<Bytef*>(in_.data());
        z_.avail_in = static_cast<uInt>(*n_in);
      }
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc == Z_BUF_ERROR) {
        // No progress without more input: the compressed stream stops short.
        if (input_done_) return Status::corrupt;
      } else if (rc != Z_OK) {
        return Status::corrupt;
      }
    }
    got = n - z_.avail_out;
    return got == n ? Status::data : Status::end;
  }

 private:
  const PackageReader& read_;
  z_stream z_;
  bool ok_ = false, ended_ = false, input_done_ = false;
  std::array<char, 64 * 1024> in_{};
};

bool all_zero(const char* block) {
  return std::all_of(block, block + kBlock, [](char c) { return c == 0; });
}

std::optional<std::uint64_t> octal_field(const char* field, std::size_t width) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  std::size_t first = i;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 60) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
  }
  if (i == first) return std::nullopt;
  for (; i < width; ++i)
    if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
  return value;
}

bool checksum_matches(const char* block) {
  auto stored = octal_field(block + 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
  return sum == *stored;
}

std::string member_name(const char* block) {
  std::string name(block, strnlen(block, 100));
  // POSIX ustar keeps the leading part of a long name in the prefix field.
  if (std::memcmp(block + 257, "ustar\0", 6) == 0) {
    std::string prefix(block + 345, strnlen(block + 345, 155));
    if (!prefix.empty()) name = prefix + "/" + name;
  }
  return name;
}

}  // namespace

Unpacked unpack_program(const PackageReader& read, const ProgramWriter& write,
                        const std::string& program_name, std::uint64_t max_bytes) {
  Inflater in(read);
  auto failed = [](Inflater::Status s) {
    return s == Inflater::Status::read_failed ? Unpacked::read_failed : Unpacked::not_the_program;
  };
  std::array<char, kBlock> header{};
  std::size_t got = 0;
  auto status = in.read_exact(header.data(), kBlock, got);
  if (status != Inflater::Status::data) return failed(status);
  if (all_zero(header.data()) || !checksum_matches(header.data())) return Unpacked::not_the_program;

  // One regular file under the program's name, nothing else: no links, no
  // folders, no extended headers, no path that leads anywhere else.
  char kind = header[156];
  std::string name = member_name(header.data());
  if ((kind != '0' && kind != '\0') || (name != program_name && name != "./" + program_name))
    return Unpacked::not_the_program;
  auto size = octal_field(header.data() + 124, 12);
  if (!size || *size > max_bytes || *size < 64) return Unpacked::not_the_program;

  std::vector<char> buffer(256 * 1024);
  std::uint64_t left = *size;
  bool first = true;
  while (left > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    status = in.read_exact(buffer.data(), want, got);
    if (status != Inflater::Status::data) return failed(status);
    if (first && !os::runs_here(std::string_view(buffer.data(), got)))
      return Unpacked::not_the_program;
    first = false;
    if (!write(std::string_view(buffer.data(), got))) return Unpacked::write_failed;
    left -= got;
  }

  // The rest of the last block, then the end of the archive: zero blocks or
  // the end of the stream. A second member makes it something else.
  std::size_t pad = static_cast<std::size_t>((kBlock - *size % kBlock) % kBlock);
  if (pad) {
    status = in.read_exact(buffer.data(), pad, got);
    if (status != Inflater::Status::data) return failed(status);
  }
  status = in.read_exact(header.data(), kBlock, got);
  if (status == Inflater::Status::read_failed) return Unpacked::read_failed;
  if (status == Inflater::Status::corrupt) return Unpacked::not_the_program;
  if (status == Inflater::Status::data && !all_zero(header.data()))
    return Unpacked::not_the_program;
  return Unpacked::program;
}

}  // namespace velmo::updates
