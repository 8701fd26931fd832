#pragma once

#include <filesystem>
#include <string>

namespace velmo {
class Desktop;
}

namespace velmo::transfer {

// True for a file that would run rather than show when opened: anything
// with an execute bit, an executable or shared object, a script (by type or
// by "#!"), a desktop entry, a package or repository of a package manager or
// app store, an installer or disk image (each by name or by type), or a
// Windows program.
bool runs_when_opened(Desktop& desktop, const std::filesystem::path& file);

// Whether the name ends (in any case) in the extension of a desktop entry,
// a package, a repository or app reference, an installer, a program's
// extension or a disk image.
bool has_installer_extension(const std::string& name);

// Opens a saved file, but only shows it in its folder when opening it
// would run it. Failures are ignored.
void open_saved_file(Desktop& desktop, const std::filesystem::path& file);

}  // namespace velmo::transfer
