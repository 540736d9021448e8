// Large reservations with a large-page hint (madvise); without the hint, or
// where the system declines it, the reservation is an ordinary one.
#include "types/buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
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

void TextBuffer::grow(std::size_t bytes) {
  const std::size_t size = this->size();
  const std::size_t capacity =
      std::max({size + bytes, 2 * static_cast<std::size_t>(limit_ - begin()), std::size_t{256}});
  // Deliberately uninitialised (no value-initialisation): only written bytes
  // are ever read.
  std::unique_ptr<char[]> storage(new char[capacity]);
  adviseLargePages(storage.get(), capacity);
  if (size != 0) std::memcpy(storage.get(), begin(), size);
  storage_ = std::move(storage);
  end_ = storage_.get() + size;
  limit_ = storage_.get() + capacity;
}

}  // namespace pellux
