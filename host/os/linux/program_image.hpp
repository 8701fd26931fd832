#pragma once

#include <memory>
#include <string>

#include "os/program_image.hpp"

namespace velmo::linux_host {

// The running program, read from /proc/self/exe as the process started.
// `bus_name` is the single-instance name, which is given up before the new
// image starts, or it would hand over to its own vanished self and exit.
std::shared_ptr<ProgramImage> running_program_image(const std::string& bus_name);

}  // namespace velmo::linux_host
