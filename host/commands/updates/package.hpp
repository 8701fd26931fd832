#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::updates {

// Pulls the package's next bytes: how many were read (0 at the end), or
// nullopt when reading failed.
using PackageReader = std::function<std::optional<std::size_t>(char* out, std::size_t max)>;
using ProgramWriter = std::function<bool(std::string_view bytes)>;

enum class Unpacked {
  program,          // the one member went to the writer whole
  not_the_program,  // anything else: another layout, name, kind or machine
  read_failed,
  write_failed,
};

// A Linux package is a gzip-compressed tar archive that holds exactly one
// regular file, `program_name`, a program that runs on this machine
// (os::runs_here) of at most `max_bytes`. Streams that file to `write`.
Unpacked unpack_program(const PackageReader& read, const ProgramWriter& write,
                        const std::string& program_name, std::uint64_t max_bytes);

}  // namespace velmo::updates
