#pragma once

namespace velmo::linux_host {

// Whether the web view may have its developer extras (the inspector): only
// a test build driven by WebDriver.
bool developer_tools_allowed(bool automation);

// Removes the variables through which the environment would open the page
// to outside tools: the web inspector's remote servers, code injected into
// the web process and the script engine's debugging options. Kept only where
// developer tools are allowed. Runs before any other thread starts.
void close_developer_doors(bool automation);

}  // namespace velmo::linux_host
