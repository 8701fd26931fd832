#include "commands/shell/quit.hpp"

#include "commands/transfer/running_downloads.hpp"

namespace velmo {

void quit_velmo(App& app) {
  transfer::end_every_download();
  app.exit(0);
}

void restart_velmo(App& app) {
  app.state().get<RestartAfterQuit>().ask();
  quit_velmo(app);
}

}  // namespace velmo
