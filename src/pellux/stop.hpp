// A stop: a command that ends early, not by an error but with one fixed line
// on standard error and status 1, or, when `signal` is set, by that signal
// after the line, as a command that was interrupted ends.
#pragma once

#include <string>

namespace pellux {

struct CommandStop {
  std::string line;
  int signal = 0;
};

}  // namespace pellux
