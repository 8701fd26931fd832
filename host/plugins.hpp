#pragma once

#include <map>
#include <string>

#include "platform/app.hpp"
#include "platform/scheme.hpp"

namespace velmo {

// Plug-in commands of the page ("plugin:<name>|<command>"); answers false
// for a name it does not know.
bool plugin_handler(App& app, const Invocation& inv, Responder& respond);

#ifdef VELMO_TEST_BUILD
// Turns on the commands that only WebDriver runs may use.
void set_automation(bool on);
#endif

// The program's own URL schemes besides the app origin and ipc.
std::map<std::string, SchemeHandler> extra_schemes();

// URLs the opener may hand to the system: mailto:, tel:, http: and https:.
bool opener_url_allowed(std::string_view url);

}  // namespace velmo
