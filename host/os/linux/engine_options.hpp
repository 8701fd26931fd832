#pragma once

namespace velmo::linux_host {

// Sets the script engine options the web process runs the page with, through
// the environment it inherits. An option the environment already holds is
// kept: only a test build driven by WebDriver keeps any (see
// close_developer_doors). Runs before WebKit starts and before any thread.
void set_engine_options();

}  // namespace velmo::linux_host
