// An update's restart: the program starts again with the arguments of its
// first start, but for the message links, which its page had already.
#include <gtest/gtest.h>

#include "framework/deep_links.hpp"
#include "framework/managed_state.hpp"
#include "framework/quit.hpp"
#include "lib.hpp"

namespace velmo {
namespace {

TEST(Restart, PassesOnEveryArgumentButTheMessageLinks) {
  struct Case {
    std::vector<std::string> first, again;
  } cases[] = {
      {{"/opt/velmo/brask-velmo"}, {"/opt/velmo/brask-velmo"}},
      {{"brask-velmo", "velmo://message/w1/m1"}, {"brask-velmo"}},
      {{"brask-velmo", "--automation", "velmo://message/w1/m1", "velmo:other", "--test-pages=x"},
       {"brask-velmo", "--automation", "--test-pages=x"}},
      // What a start does not take for a link is passed on as it came.
      {{"brask-velmo", "VELMO://message/w1/m1", "x velmo://message/w1/m1"},
       {"brask-velmo", "VELMO://message/w1/m1", "x velmo://message/w1/m1"}},
      {{"velmo:odd-name"}, {"velmo:odd-name"}},
  };
  for (const auto& c : cases) EXPECT_EQ(restart_arguments(c.first), c.again);
}

// The restart an update asks for is the one the start reads once the event
// loop has ended: the program's state keeps no other that could take the ask.
TEST(Restart, TheStateLeavesTheRestartToTheStart) {
  ManagedState state;
  manage_state(state);
  EXPECT_FALSE(state.has<RestartAfterQuit>());
}

}  // namespace
}  // namespace velmo
