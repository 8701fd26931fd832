#include "commands/registry.hpp"

#include "commands/auth.hpp"
#include "commands/media.hpp"
#include "commands/notify/notification_commands.hpp"
#include "commands/transfer.hpp"

#include "dispatch.hpp"

namespace velmo {

void register_command_families(CommandTable& t) {
  register_auth_commands(t);
  register_media_commands(t);
  register_notify_commands(t);
  register_transfer_commands(t);
}

}  // namespace velmo
