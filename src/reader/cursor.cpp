#include "reader/cursor.hpp"

namespace pellux {

void refuseOversizedSize(std::uint64_t size) {
  // Offsets are kept in 32 bits.
  if (size >= noOffset) throw ReaderError("Source text larger than 4 GiB is not supported", 0);
}

void refuseOversizedText(std::string_view text) { refuseOversizedSize(text.size()); }

}  // namespace pellux
