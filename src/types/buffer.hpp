// Room for large texts and value storage: the input file, the generated
// module and the values read from it are tens of megabytes, and writing into
// fresh memory costs a page fault per page.
//
// TextBuffer is the growing text the printer writes into: a writer makes room
// once for what it is about to store and then stores bytes through a plain
// pointer, with no size bookkeeping per byte. Its storage is not initialised,
// so a generous capacity costs only the pages that are really written.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace pellux {

// Asks the system to back the whole large pages inside a fresh region of
// memory with large pages; a hint, which the system may decline.
void adviseLargePages(void* data, std::size_t bytes);

// Reserves room for `bytes` bytes in `text` and, for a large reservation, asks
// the system to back it with large pages, which takes most of those page
// faults away. The text itself is unchanged.
void reserveLarge(std::string& text, std::size_t bytes);

// The allocator of containers that may grow large (the reader's stack of
// open lists' elements): their storage gets the large-page hint before the
// container writes into it.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* storage = ::operator new(count * sizeof(T));
    adviseLargePages(storage, count * sizeof(T));
    return static_cast<T*>(storage);
  }
  void deallocate(T* storage, std::size_t) { ::operator delete(storage); }
  friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) { return true; }
};

// Copies a text; most are a few bytes long, which two overlapping word
// copies cover without a call.
inline char* writeText(char* at, std::string_view text) {
  const char* from = text.data();
  const std::size_t size = text.size();
  if (size >= 8 && size <= 16) {
    std::memcpy(at, from, 8);
    std::memcpy(at + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(at, from, 4);
    std::memcpy(at + size - 4, from + size - 4, 4);
  } else if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) at[i] = from[i];
  } else {
    std::memcpy(at, from, size);
  }
  return at + size;
}

class TextBuffer {
 public:
  explicit TextBuffer(std::size_t capacity = 0) {
    if (capacity != 0) grow(capacity);
  }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Makes room for `bytes` more bytes and returns where they go; the writer
  // then stores at most that many and passes its end to `advance`.
  char* room(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(limit_ - end_)) grow(bytes);
    return end_;
  }
  void advance(char* newEnd) { end_ = newEnd; }

  void put(char c) {
    char* at = room(1);
    *at = c;
    end_ = at + 1;
  }
  void put(std::string_view text) {
    char* at = room(text.size());
    // An empty view may have no data pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    end_ = at + text.size();
  }

  // Room for `bytes` in all, so that a text of up to that size does not
  // grow again.
  void reserve(std::size_t bytes) {
    if (bytes > size()) (void)room(bytes - size());
  }

  std::size_t size() const { return static_cast<std::size_t>(end_ - begin()); }
  std::string_view view() const { return {begin(), size()}; }
  void clear() { end_ = begin(); }

 private:
  char* begin() const { return storage_.get(); }
  // At least `bytes` more room: the capacity doubles, so a text built byte by
  // byte costs linear time.
  void grow(std::size_t bytes);

  std::unique_ptr<char[]> storage_;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace pellux
