#pragma once

#include "framework/command.hpp"
#include "framework/runtime.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

// Saves a service file into the Downloads folder and answers its path.
Task<Reply> file_save(App& app, Invocation inv);

}  // namespace velmo::transfer
