#pragma once

#include "framework/scheme.hpp"

namespace velmo {

// Serves a request to one of the command families' schemes (media), which
// the page reads across origins: the host answers the app origin's preflight
// itself and lets the page's own origin read the answer; the handler still
// sees only the requests it serves.
void serve_shared_scheme(App& app, const SchemeHandler& handler, SchemeRequest request,
                         SchemeResponder respond);

}  // namespace velmo
