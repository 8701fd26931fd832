#pragma once

#include "platform/command.hpp"

namespace velmo {
class App;
}

namespace velmo::updates {

// Asks the release feed for a newer release and keeps it as the pending update.
Reply update_check(App& app, const Invocation& inv);
// Downloads, verifies and installs the pending update, then starts the
// program again in place; answers only when that did not happen.
Reply update_install(App& app, const Invocation& inv);
// The release feed's change log.
Reply update_changelog(App& app, const Invocation& inv);

}  // namespace velmo::updates
