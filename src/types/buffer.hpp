// Room for large texts and value storage: the input file, the generated
// module and the values read from it are tens of megabytes, and writing into
// fresh memory costs a page fault per page.
#pragma once

#include <cstddef>
#include <string>

namespace pellux {

// Asks the system to back the whole large pages inside a fresh region of
// memory with large pages; a hint, which the system may decline.
void adviseLargePages(void* data, std::size_t bytes);

// Reserves room for `bytes` bytes in `text` and, for a large reservation, asks
// the system to back it with large pages, which takes most of those page
// faults away. The text itself is unchanged.
void reserveLarge(std::string& text, std::size_t bytes);

}  // namespace pellux
