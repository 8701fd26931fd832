#include "commands/transfer.hpp"

#include "commands/transfer/download.hpp"
#include "commands/transfer/reveal.hpp"
#include "commands/transfer/upload_part.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "dispatch.hpp"

namespace velmo {

void register_transfer_commands(CommandTable& t) {
  t.add("upload_open", RunsOn::task, transfer::upload_open);
  t.add("upload_chunk", RunsOn::task, transfer::upload_chunk);
  t.add("upload_finish", RunsOn::task, transfer::upload_finish);
  t.add("upload_abort", RunsOn::main_thread, transfer::upload_abort);
  t.add("upload_forget", RunsOn::main_thread, transfer::upload_forget);
  t.add("upload_part", RunsOn::task, transfer::upload_part);
  t.add("file_save", RunsOn::task, transfer::file_save);
  t.add("file_reveal", RunsOn::main_thread, transfer::file_reveal);
}

}  // namespace velmo
