// Clojure's number syntax: which tokens are numbers, and the value each
// reads as. Longs and doubles are held inline; big integers, ratios and big
// decimals keep a normalised text (see the kinds in types/types.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "types/types.hpp"

namespace pellux::clojure {

// The value of a token that starts with a digit, or with a sign and a digit:
// a long, a big integer (beyond 64 bits, or with N), a ratio in lowest terms
// (or the integer it reduces to), a double, a big decimal (with M), in
// decimal, hex (0x), octal (leading 0) or a radix from 2 to 36 (NrDIGITS).
// Anything else is the ReaderError Clojure gives for it, at `offset`:
// "Invalid number: 09", "Divide by zero", "Radix out of range", ...
CljVal readNumberToken(std::string_view token, CljArena& arena, std::uint32_t offset);

// A text that is the same for two big decimals exactly when Clojure counts
// them equal, which ignores the scale: "1.50" and "1.5" give the same.
std::string decimalValueKey(std::string_view bigDecText);

}  // namespace pellux::clojure
