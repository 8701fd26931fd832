#pragma once

#include "framework/command.hpp"
#include "framework/runtime.hpp"

namespace velmo {
class App;
}

namespace velmo::updates {

// Each is a task that waits for the release host on the network thread,
// holding no thread meanwhile; file work goes to the pool for blocking work.
// A build whose updates are not set up answers texts::kNotSetUp to each.

// Asks the release feed for a newer release and keeps it as the pending update.
Task<Reply> update_check(App& app, Invocation inv);
// Downloads, verifies and installs the pending update, then quits as "Quit
// Velmo" does and starts the new program in place; answers only when that
// did not happen. One install at a time.
Task<Reply> update_install(App& app, Invocation inv);
// The release feed's change log.
Task<Reply> update_changelog(App& app, Invocation inv);

}  // namespace velmo::updates
