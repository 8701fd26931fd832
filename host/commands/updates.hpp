#pragma once

namespace velmo {

class CommandTable;

// Self-update: check the release feed, install with progress and restart,
// read the change log.
void register_update_commands(CommandTable& table);

}  // namespace velmo
