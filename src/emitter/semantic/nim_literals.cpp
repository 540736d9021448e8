#include "emitter/semantic/nim_literals.hpp"

#include <limits>

#include "text/number_text.hpp"
#include "types/types.hpp"

namespace pellux::semantic {

void appendNimInt(std::string& out, std::int64_t value) {
  // -9223372036854775808 is not a Nim literal: the minus applies to a
  // literal that does not fit.
  if (value == std::numeric_limits<std::int64_t>::min()) {
    out += "low(int64)";
    return;
  }
  appendIntText(out, value);
}

}  // namespace pellux::semantic
