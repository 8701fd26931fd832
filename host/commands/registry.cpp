#include "commands/registry.hpp"

#include "commands/auth.hpp"
#include "commands/media.hpp"
#include "commands/transfer.hpp"
#include "commands/updates.hpp"

#include "dispatch.hpp"

namespace velmo {

void register_command_families(CommandTable& t) {
  register_auth_commands(t);
  register_media_commands(t);
  register_transfer_commands(t);
  register_update_commands(t);
}

}  // namespace velmo
