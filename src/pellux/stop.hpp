// A stop: a command that ends early, not by an error but with one fixed line
// on standard error and status 1.
#pragma once

#include <string>

namespace pellux {

struct CommandStop {
  std::string line;
};

}  // namespace pellux
