// The main window as the desktop sees it: where it opens, how large, and
// the least size it lets the window manager give it.
#include <gtest/gtest.h>

#include <utility>

#include "tests/shell/session_fixture.hpp"

namespace velmo::session {
namespace {

using Size = std::pair<int, int>;

class WindowOnScreen : public RunningProgram {};

TEST_F(WindowOnScreen, OpensCentredAtItsSizeAndCannotBeMadeSmallerThanItsMinimum) {
  start();
  const X11Windows::Placement at = windows.placement(window);
  EXPECT_EQ(Size(at.width, at.height), Size(1280, 820));
  const auto [screen_width, screen_height] = windows.screen_size();
  EXPECT_EQ(Size(at.x, at.y), Size((screen_width - at.width) / 2, (screen_height - at.height) / 2));
  EXPECT_EQ(windows.min_size(window), std::optional<Size>(Size(900, 600)));
}

}  // namespace
}  // namespace velmo::session
