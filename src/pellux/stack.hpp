// Running the command on a thread whose stack has a known size.
#pragma once

#include <cstddef>
#include <functional>

namespace pellux {

// Runs `body` on a new thread whose stack holds `stackBytes`, and returns
// its result; on the calling thread when no such thread can be made.
int runWithStack(std::size_t stackBytes, const std::function<int()>& body);

}  // namespace pellux
