#pragma once

#include <gio/gio.h>

#include <memory>

#include "framework/delivery_window.hpp"
#include "framework/scheme.hpp"

namespace velmo::linux_host {

// A GInputStream over `body` that the web view reads a response body from,
// asynchronously and a piece at a time. A read completes only once `window`
// has room for what it read for `page`: the web view forwards every piece to
// the page's process at once, so this is what keeps it from reading faster
// than the page takes. `hold` is kept until the stream is let go of, and
// letting go of `body` tells its producer that nobody reads any more.
GInputStream* body_input_new(std::shared_ptr<BodyStream> body, std::shared_ptr<void> hold,
                             std::shared_ptr<DeliveryWindow> window,
                             std::shared_ptr<DeliveryWindow::Page> page);

}  // namespace velmo::linux_host
