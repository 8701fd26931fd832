#pragma once

#include <string_view>

namespace velmo::os {

// Whether a file that begins with these bytes is a program this system runs
// on this machine: an executable or shared object of its kind, word size,
// byte order and processor.
bool runs_here(std::string_view head);

}  // namespace velmo::os
