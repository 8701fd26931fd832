#include "commands/registry.hpp"

#include "commands/auth.hpp"

#include "dispatch.hpp"

namespace velmo {

void register_command_families(CommandTable& t) {
  register_auth_commands(t);
}

}  // namespace velmo
