// The command's own stack, of a known size.
#pragma once

#include <cstddef>
#include <functional>

namespace pellux {

// The stack the command needs: the deepest nesting that reads takes well
// under 1 MiB in an ordinary build, several MiB under AddressSanitizer. The
// usual 8 MiB limit is then enough to stay on the main thread; a smaller
// limit gets a thread with this much stack. Untouched pages cost nothing.
#if defined(__SANITIZE_ADDRESS__)
#define PELLUX_SANITIZED_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLUX_SANITIZED_STACK 1
#endif
#endif
#ifdef PELLUX_SANITIZED_STACK
constexpr std::size_t commandStackBytes = std::size_t{64} << 20;
#else
constexpr std::size_t commandStackBytes = std::size_t{8} << 20;
#endif

// Runs `body` with at least `stackBytes` of stack and returns its result: on
// the calling thread when the stack limit allows that much, else on a new
// thread with a stack of that size (and on the calling thread after all when
// no such thread can be made).
int runWithStack(std::size_t stackBytes, const std::function<int()>& body);

}  // namespace pellux
