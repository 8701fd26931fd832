#pragma once

#include <string>
#include <string_view>

namespace velmo {

// Writes every byte to the descriptor, again after an interruption; false
// when a write fails (errno tells why) or writes nothing (errno is then EIO).
bool write_all(int fd, std::string_view bytes);

// A system error as a command reports it: "<text> (os error <number>)".
std::string os_error(int error);

}  // namespace velmo
