#include "commands/registry.hpp"

#include "dispatch.hpp"

namespace velmo {

void register_command_families(CommandTable&) {}

}  // namespace velmo
