// Large reservations with a large-page hint (madvise); without the hint, or
// where the system declines it, the reservation is an ordinary one.
#include "types/buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace pellux {

namespace {

constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;

}  // namespace

void adviseLargePages(void* data, std::size_t bytes) {
  if (bytes < 2 * largePage) return;
  // Only whole large pages inside the region can be backed by them.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  const std::uintptr_t first = (begin + largePage - 1) & ~(largePage - 1);
  const std::uintptr_t last = end & ~(largePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void reserveLarge(std::string& text, std::size_t bytes) {
  text.reserve(bytes);
  // Only bytes not yet touched benefit.
  adviseLargePages(text.data() + text.size(), text.capacity() - text.size());
}

}  // namespace pellux
