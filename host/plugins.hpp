#pragma once

#include <map>
#include <string>

#include "framework/scheme.hpp"
#include "os/app.hpp"

namespace velmo {

// The bodies of the plug-in commands this host has ("plugin:<name>|<command>"),
// run once the ipc path has checked the context's grant; answers false for a
// name it has no body for.
bool plugin_handler(App& app, const Invocation& inv, Responder& respond);

#ifdef VELMO_TEST_BUILD
// Turns on the commands that only WebDriver runs may use.
void set_automation(bool on);
#endif

// The program's own URL schemes besides the app origin and ipc.
std::map<std::string, SchemeHandler> extra_schemes();

}  // namespace velmo
