#include "commands/registry.hpp"
#include "dispatch.hpp"

namespace velmo {

// Each command family adds its rows as it is built.
const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    add_inline_commands(t);
    register_command_families(t);
    return t;
  }();
  return table;
}

}  // namespace velmo
