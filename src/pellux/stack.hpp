// Running the command on a thread whose stack has a known size.
#pragma once

#include <cstddef>
#include <functional>

namespace pellux {

// Runs `body` with at least `stackBytes` of stack and returns its result: on
// the calling thread when the stack limit allows that much, else on a new
// thread with a stack of that size (and on the calling thread after all when
// no such thread can be made).
int runWithStack(std::size_t stackBytes, const std::function<int()>& body);

}  // namespace pellux
