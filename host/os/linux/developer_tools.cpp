#include "os/linux/developer_tools.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmo::linux_host {
namespace {

// WebKitGTK reads these once, when the first web context is made.
constexpr std::string_view DOOR_VARIABLES[] = {
    "WEBKIT_INSPECTOR_SERVER",       // the remote inspector over its own protocol
    "WEBKIT_INSPECTOR_HTTP_SERVER",  // the remote inspector served to any browser
    "WEBKIT_INJECTED_BUNDLE_PATH",   // a library loaded into the web process
};
// The script engine takes any of its options from "JSC_<option>".
constexpr std::string_view SCRIPT_ENGINE_PREFIX = "JSC_";

}  // namespace

bool developer_tools_allowed(bool automation) {
#ifdef VELMO_TEST_BUILD
  return automation;
#else
  (void)automation;
  return false;
#endif
}

void close_developer_doors(bool automation) {
  if (developer_tools_allowed(automation)) return;
  std::vector<std::string> doors;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable(*entry);
    std::string_view name = variable.substr(0, variable.find('='));
    bool door = name.substr(0, SCRIPT_ENGINE_PREFIX.size()) == SCRIPT_ENGINE_PREFIX;
    for (std::string_view known : DOOR_VARIABLES) door = door || name == known;
    if (door) doors.emplace_back(name);
  }
  for (const std::string& name : doors) ::unsetenv(name.c_str());
}

}  // namespace velmo::linux_host
