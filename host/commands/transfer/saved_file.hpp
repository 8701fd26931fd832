#pragma once

#include <filesystem>

namespace velmo {
class Desktop;
}

namespace velmo::transfer {

// True for a file that would run rather than show when opened: anything
// with an execute bit, an executable or shared object, a script (by type or
// by "#!"), a desktop entry, or a Windows program.
bool runs_when_opened(Desktop& desktop, const std::filesystem::path& file);

// Opens a saved file, but only shows it in its folder when opening it
// would run it. Failures are ignored.
void open_saved_file(Desktop& desktop, const std::filesystem::path& file);

}  // namespace velmo::transfer
