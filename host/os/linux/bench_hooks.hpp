#pragma once

#include <webkit2/webkit2.h>

namespace velmo::linux_host {

// Test builds only, for the start-up benchmark: when VELMO_BENCH_READY_FD
// names a file descriptor, the page's load stages and the first frame
// painted after the load are written to it with monotonic times.
void watch_first_paint(WebKitWebView* view);

}  // namespace velmo::linux_host
