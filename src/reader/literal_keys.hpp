// Keys of map and set literals as Clojure compares them when it builds the
// literal: which two forms are the same key, and the text a duplicate is
// named by in the error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "types/types.hpp"

namespace pellux::clojure {

// Clojure's equality on read forms: numbers equal within their category (a
// long and a big integer of one value are equal, a long and a double never
// are; big decimals regardless of scale), lists and vectors equal as
// sequences, maps and sets regardless of order. A regex equals no other.
bool sameKey(const CljVal& a, const CljVal& b);
// A hash that equal keys share.
std::uint64_t keyHash(const CljVal& value);

// The text Java gives the value (its toString): strings and characters as
// they are, nil as "null", doubles as Java writes them, collections as `pr`
// prints them.
std::string keyText(const CljVal& value);

// The text `pr` prints for a read form: strings and characters readably,
// big integers with N, big decimals with M, ##Inf and ##NaN, collections in
// the order read.
std::string printedReadably(const CljVal& value);

// The key that makes a literal fail, if any: among `keys` in source order,
// the first to equal an earlier one (`named` is the key the message names,
// `at` the one that repeats it). A map of up to eight entries names the
// earlier key of the first pair that repeats, as Clojure checks small maps
// pair by pair; larger maps and every set name the later one.
struct Duplicate {
  std::size_t named = 0;
  std::size_t at = 0;
};
bool findDuplicate(std::span<const CljVal> keys, bool smallMap, Duplicate& found);

}  // namespace pellux::clojure
