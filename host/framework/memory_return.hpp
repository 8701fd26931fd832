#pragma once

namespace velmo {

// Gives memory that a large piece of work has just freed back to the system.
// The allocator keeps freed blocks in its heaps for reuse, and after a burst
// (a command's large arguments, an upload's buffers) that can be hundreds of
// megabytes the process never needs again. Runs on the blocking pool; calls
// that come while a return is under way make one more after it, no more.
void return_freed_memory();

#ifdef VELMO_TEST_BUILD
// How many returns have run.
unsigned long freed_memory_returns();
#endif

}  // namespace velmo
