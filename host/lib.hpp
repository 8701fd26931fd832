#pragma once

#include <string>
#include <vector>

#include "os/app.hpp"

namespace velmo {

class ManagedState;

// Assembles, builds and runs the host as the given version; answers the
// process's exit code.
int run(const std::vector<std::string>& args, const std::string& version);

// The per-application state every family looks up by type, registered once
// at start: the pending update and sign-in, the service, the media state.
void manage_state(ManagedState& state);

// Runs once the event loop is ready and the window exists.
void setup_app(App& app);

}  // namespace velmo
