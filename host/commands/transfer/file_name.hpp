#pragma once

#include <string>

namespace velmo::transfer {

// The file name made safe for the Downloads folder (before numbering).
std::string safe_file_name(const std::string& given);

}  // namespace velmo::transfer
