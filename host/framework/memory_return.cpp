#include "framework/memory_return.hpp"

#include <malloc.h>

#include <atomic>
#include <mutex>

#include "framework/runtime.hpp"

namespace velmo {
namespace {

std::mutex mutex;
bool running = false;  // a return is queued or under way
bool wanted = false;   // asked for again since it began
std::atomic<unsigned long> returns{0};

void run_returns() {
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (!wanted) {
        running = false;
        return;
      }
      wanted = false;
    }
    ::malloc_trim(0);
    ++returns;
  }
}

}  // namespace

void return_freed_memory() {
  {
    std::lock_guard lock(mutex);
    wanted = true;
    if (running) return;
    running = true;
  }
  Runtime::get().spawn_blocking(run_returns);
}

#ifdef VELMO_TEST_BUILD
unsigned long freed_memory_returns() {
  return returns.load();
}
#endif

}  // namespace velmo
