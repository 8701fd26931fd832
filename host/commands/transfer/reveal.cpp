#include "commands/transfer/reveal.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/file_io.hpp"
#include "os/app.hpp"

namespace velmo::transfer {
namespace {

// The canonical form of an existing entry; errno is set when there is none.
std::optional<std::filesystem::path> resolve_entry(const std::filesystem::path& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return std::nullopt;
  return std::filesystem::path(resolved);
}

}  // namespace

bool is_within(const std::filesystem::path& entry, const std::filesystem::path& folder) {
  auto e = entry.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++e) {
    if (f->empty()) continue;  // a trailing separator
    if (e == entry.end() || *e != *f) return false;
  }
  return true;
}

void file_reveal(App& app, const Invocation& inv, Responder respond) {
  std::string path = args::text(inv, "path");
  std::optional<std::filesystem::path> folder = app.folders().downloads();
  if (!folder) return respond(Reply::failure("No Downloads folder."));
  std::optional<std::filesystem::path> entry = resolve_entry(path);
  if (!entry) {
    int error = errno;
    if (error == ENOENT) return respond(Reply::failure("That file is no longer there."));
    return respond(Reply::failure(os_error(error)));
  }
  std::filesystem::path base = resolve_entry(*folder).value_or(*folder);
  if (!is_within(*entry, base)) return respond(Reply::failure("Not a file Brask Velmo saved."));
  app.desktop().show_item(*entry, [respond](Failure error) {
    respond(error ? Reply::failure(*error) : Reply::null());
  });
}

}  // namespace velmo::transfer
