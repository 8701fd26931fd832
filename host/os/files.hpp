#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::os {

// Renames `from` to `to` without ever replacing an entry that has the name.
// 0 when done, else the system's error number (EEXIST when `to` exists).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Lets the process hold open as many descriptors as the system allows it
// (its soft limit raised to its hard one), for itself and the processes it
// starts: the web engine's processes and threads take many. Nothing changes
// when the system refuses.
void raise_open_files_limit();

// Sets the descriptor limit back to the one the process was given, before
// raise_open_files_limit raised it: for another program that it starts (in
// the child between fork and exec, or just before this process execs),
// since a program that waits with select() fails on descriptors past 1,024.
// Makes only the one system call, so it is safe between fork and exec.
void lower_to_given_open_files_limit();

// Reads up to `count` bytes of `fd` at `offset` only as far as the system has
// them in memory already: it never waits for the disk. The bytes read (maybe
// fewer than asked), 0 at the end of the file, or -1 when it could not read
// without waiting (nothing in memory, or no such read on this file system);
// a blocking read then does.
long read_without_waiting(int fd, void* out, std::size_t count, std::uint64_t offset);

// Opens `path` for reading only if the system can find it without waiting
// for the disk (every step of its lookup in memory already): the descriptor,
// else -1 with errno: ENOENT when it is known to be no regular file (absent,
// or a fifo, a folder, a device, a symbolic link), EAGAIN when finding it
// would wait (or the system has no such open); a blocking open then does.
int open_without_waiting(const std::filesystem::path& path);

// Opens `path` for reading when it is a regular file, and never waits on
// anything else of that name (a fifo without a writer, a device): the
// descriptor, else -1 with errno (ENOENT when it is no regular file).
int open_regular_file(const std::filesystem::path& path);

// Creates `path` afresh for reading and writing, mode 0644: whatever had the
// name goes first (a file, a fifo, a link), so no open waits on it. The
// descriptor, else -1 with errno.
int create_fresh_file(const std::filesystem::path& path);

// A short note kept with an open file (a user's extended attribute).
struct FileNote {
  enum class State { found, absent, unsupported } state = State::absent;
  std::string value;
};
// The note `name` of `fd`: found with its value (empty when it is longer
// than `most` bytes or cannot be read), absent, or unsupported when the file
// system keeps no notes.
FileNote read_file_note(int fd, const char* name, std::size_t most);
// Sets the note `name` of `fd`: 0, else the system's error number (ENOTSUP
// when the file system keeps no notes).
int write_file_note(int fd, const char* name, std::string_view value);

}  // namespace velmo::os
