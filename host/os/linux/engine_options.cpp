#include "os/linux/engine_options.hpp"

#include <stdlib.h>

namespace velmo::linux_host {
namespace {

struct EngineOption {
  const char* name;
  const char* value;
};

// The page's only WebAssembly is the animation runtime of the mascot, which
// the sign-in screen shows. Its baseline tier runs a scene with no more
// processor time than the optimizing one, and leaving that tier and its extra
// compiler threads out keeps about 15 MiB off the web process.
constexpr EngineOption ENGINE_OPTIONS[] = {
    {"JSC_useOMGJIT", "false"},
    {"JSC_numberOfWasmCompilerThreads", "1"},
};

}  // namespace

void set_engine_options() {
  for (const EngineOption& option : ENGINE_OPTIONS) ::setenv(option.name, option.value, 0);
}

}  // namespace velmo::linux_host
