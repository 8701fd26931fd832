#pragma once

namespace velmo {

class CommandTable;

// Adds the commands of every family built into this program.
void register_command_families(CommandTable& table);

}  // namespace velmo
