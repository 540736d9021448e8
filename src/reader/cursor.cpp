#include "reader/cursor.hpp"

namespace pellux {

void refuseOversizedText(std::string_view text) {
  // Offsets are kept in 32 bits.
  if (text.size() >= noOffset) throw ReaderError("Source text larger than 4 GiB is not supported", 0);
}

}  // namespace pellux
