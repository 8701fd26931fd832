#include "commands/transfer/progress.hpp"

#include "os/app.hpp"

namespace velmo::transfer {

void emit_progress(App& app, const char* event, const std::string& id, std::uint64_t sent,
                   std::uint64_t total) {
  app.emit(event, Json{{"id", id}, {"sent", sent}, {"total", total}});
}

}  // namespace velmo::transfer
