#pragma once

#include <map>
#include <string>

#include "platform/app.hpp"
#include "platform/scheme.hpp"

namespace velmo {

// Plug-in commands of the page ("plugin:<name>|<command>"): checked against
// the context's grant before anything runs; a granted name without a body
// answers "not found". Answers through `respond` exactly once; always true.
bool plugin_handler(App& app, const Invocation& inv, Responder& respond);

// Turns on the commands that only WebDriver runs may use.
void set_automation(bool on);

// The program's own URL schemes besides the app origin and ipc.
std::map<std::string, SchemeHandler> extra_schemes();

}  // namespace velmo
