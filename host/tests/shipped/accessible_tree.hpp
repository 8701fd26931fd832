#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmo::session {

// The session's accessibility bus, as a desktop with a screen reader has
// one: programs started while it runs publish their windows' elements on
// it (the test session otherwise turns that off).
class AccessibilityBus {
 public:
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  bool running() const { return daemon_ > 0; }

 private:
  pid_t daemon_ = 0;
};

// One element of a program's windows as a screen reader reads it: its role
// ("heading", "push button", ...) and its name.
struct Element {
  std::string role, name;
};

// The elements of the program with this process id, in the order a screen
// reader walks them (at most a few thousand); none while it has published
// nothing.
std::vector<Element> elements_of(pid_t pid);

// Presses, as a screen reader's user does, the button named `button` (in
// any letter case: styles may set a button's text in capitals) that is
// nearest an element whose name holds `near`: the one in the smallest part
// of the tree that holds both. False when there is no such button.
bool press_button_near(pid_t pid, const std::string& near, const std::string& button);

}  // namespace velmo::session
