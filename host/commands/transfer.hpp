#pragma once

namespace velmo {

class CommandTable;

// Uploads (streamed and presigned parts), downloads and reveal.
void register_transfer_commands(CommandTable& table);

}  // namespace velmo
