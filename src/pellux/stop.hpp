// A stop: a command that ends early, not by an error but with one fixed line
// on standard error and status 1, or, when `signal` is set, by that signal
// after the line, as a command that was interrupted ends. With
// `wholeGroup`, the signal goes to pellux's whole process group, as a key
// typed at the terminal would have sent it had the child not had the
// terminal to itself: a shell that runs pellux in a loop then stops too.
#pragma once

#include <string>

namespace pellux {

struct CommandStop {
  std::string line;
  int signal = 0;
  bool wholeGroup = false;
};

}  // namespace pellux
