/*
 * Decides when two read forms are the same key, finds the first clash among a literal's keys, and
 * writes forms out as text. Equality and hashing form a pair: a hash only narrows the candidates
 * and sameKey settles them, so both must change together or equal keys land under different hashes
 * and are missed. Both recurse through nested collections, whose sets and maps are in turn
 * compared by way of the hash. The two printing entry points share one recursive printer and
 * differ only in how they write some outermost values. Nothing is kept between calls.
 */
#include "reader/literal_keys.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/clojure_numbers.hpp"
#include "text/utf8.hpp"

namespace pellux::clojure {

namespace {

// Numbers compare only within one category, so 1 and 1.0 are different keys. The value none marks
// every kind that is not a number.
enum class NumberCategory { none, integer, floating, ratio, decimal };

NumberCategory categoryOf(CljKind kind) {
  switch (kind) {
    case ckInt:
    case ckBigInt: return NumberCategory::integer;
    case ckFloat: return NumberCategory::floating;
    case ckRatio: return NumberCategory::ratio;
    case ckBigDec: return NumberCategory::decimal;
    default: return NumberCategory::none;
  }
}

// An integer's decimal text: a long and a big integer of one value share it.
std::string integerText(const CljVal& value) {
  // The number text carries no N, which the printer adds itself. Comparing and hashing 5 and 5N as
  // the same integer rests on the big integer's text being written just as to_chars writes a long.
  if (value.kind == ckBigInt) return std::string(value.numberText());
  char buffer[24];
  return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value.intVal()).ptr};
}

bool sameFloat(double a, double b) {
  // ##NaN reads as one and the same object each time, which Clojure's
  // equality takes as equal before comparing values.
  return a == b || (std::isnan(a) && std::isnan(b));
}

// The elements of a set found among another's, by hash, so that comparing
// two large sets is not quadratic.
bool sameElements(std::span<const CljVal> a, std::span<const CljVal> b) {
  // With equal sizes, finding each element of one set in the other is enough, provided neither set
  // repeats an element. A set holding a regex matches no set, not even itself, as sameKey refuses
  // the regex.
  if (a.size() != b.size()) return false;
  std::unordered_multimap<std::uint64_t, const CljVal*> byHash;
  for (const CljVal& item : b) byHash.emplace(keyHash(item), &item);
  for (const CljVal& item : a) {
    const auto [first, last] = byHash.equal_range(keyHash(item));
    if (std::none_of(first, last, [&item](const auto& entry) { return sameKey(item, *entry.second); })) return false;
  }
  return true;
}

// Works as sameElements does, but looks entries up by key alone and then compares the values.
// Taking the first matching key is enough only because a map holds no key twice.
bool sameEntries(std::span<const CljPair> a, std::span<const CljPair> b) {
  if (a.size() != b.size()) return false;
  std::unordered_multimap<std::uint64_t, const CljPair*> byHash;
  for (const CljPair& pair : b) byHash.emplace(keyHash(pair.key), &pair);
  for (const CljPair& pair : a) {
    const auto [first, last] = byHash.equal_range(keyHash(pair.key));
    const auto match = std::find_if(first, last, [&pair](const auto& entry) { return sameKey(pair.key, entry.second->key); });
    if (match == last || !sameKey(pair.value, match->second->value)) return false;
  }
  return true;
}

bool isSequential(CljKind kind) { return kind == ckList || kind == ckVector; }

// The result depends on the order of the calls, which suits sequences: (1 2) and (2 1) take
// different steps. Sets and maps need an order-free sum instead.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  return hash;
}

// The seed sets kinds apart that share a text: the keyword :a starts from 7 and the symbol a from
// 8. Bytes are widened unsigned, so the hash does not depend on whether char is signed.
std::uint64_t textHash(std::string_view text, std::uint64_t seed) {
  std::uint64_t hash = 1469598103934665603ull ^ seed;
  for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  return hash;
}

// Java's Double.toString: plain from 10^-3 up to below 10^7, else
// d.dddE[-]n; digits the shortest that read back.
void appendJavaDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  // Zero is settled before the digits are worked out, and signbit is needed because -0.0 < 0 is
  // false.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  if (value < 0) out += '-';
  const double magnitude = std::fabs(value);
  char buffer[40];
  // The shortest scientific form supplies both the digits and the exponent: 1234.5 gives
  // "1.2345e+03", hence digits "12345" and exponent 3.
  const char* const stop = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(stop - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view power = text.substr(e + 1);
  // from_chars accepts a leading minus but not a plus, so with the plus left in place the exponent
  // would stay 0.
  if (power[0] == '+') power.remove_prefix(1);
  std::from_chars(power.data(), power.data() + power.size(), exponent);
  if (magnitude >= 1e-3 && magnitude < 1e7) {
    if (exponent >= 0) {
      // The whole part has one digit more than the exponent. For 1234.5 that is 4, giving "1234"
      // and "5"; for 100.0 the only digit "1" is padded to "100" and the fraction becomes "0".
      const auto whole = static_cast<std::size_t>(exponent + 1);
      if (digits.size() < whole) digits.append(whole - digits.size(), '0');
      out += digits.substr(0, whole);
      out += '.';
      out += digits.size() > whole ? digits.substr(whole) : "0";
    } else {
      out += "0.";
      // The first digit stands at the place the exponent names, so 0.05, with digit "5" and
      // exponent -2, needs one zero after the point.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside the plain range at least one digit follows the point: 1e7 has the single digit "1" and
  // comes out as "1.0E7".
  out += digits[0];
  out += '.';
  out += digits.size() > 1 ? digits.substr(1) : "0";
  out += 'E';
  out += std::to_string(exponent);
}

// An empty result means the character has no name here, and the caller writes the character
// itself.
std::string_view charName(std::uint32_t codePoint) {
  switch (codePoint) {
    case '\n': return "newline";
    case '\t': return "tab";
    case ' ': return "space";
    case '\b': return "backspace";
    case '\f': return "formfeed";
    case '\r': return "return";
    default: return {};
  }
}

void appendAsPr(std::string& out, const CljVal& value);

// Calls appendAsPr for each item, which calls back here for nested collections; hence the
// declaration above.
void appendItems(std::string& out, std::span<const CljVal> items, std::string_view open, char close) {
  out += open;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ' ';
    appendAsPr(out, items[i]);
  }
  out += close;
}

// As `pr` prints a read form.
void appendAsPr(std::string& out, const CljVal& value) {
  switch (value.kind) {
    case ckNil: out += "nil"; return;
    case ckBool: out += value.boolVal() ? "true" : "false"; return;
    case ckInt: out += integerText(value); return;
    case ckFloat:
      if (std::isnan(value.floatVal())) {
        out += "##NaN";
      } else if (std::isinf(value.floatVal())) {
        out += value.floatVal() < 0 ? "##-Inf" : "##Inf";
      } else {
        appendJavaDouble(out, value.floatVal());
      }
      return;
    case ckBigInt:
      out += value.numberText();
      out += 'N';
      return;
    case ckRatio: out += value.numberText(); return;
    case ckBigDec:
      out += value.numberText();
      out += 'M';
      return;
    case ckString:
      out += '"';
      // Works byte by byte: the bytes of a multi-byte UTF-8 character match no case and pass
      // through unchanged.
      for (const char c : value.strVal()) {
        switch (c) {
          case '"': out += "\\\""; break;
          case '\\': out += "\\\\"; break;
          case '\n': out += "\\n"; break;
          case '\t': out += "\\t"; break;
          case '\r': out += "\\r"; break;
          case '\b': out += "\\b"; break;
          case '\f': out += "\\f"; break;
          default: out += c;
        }
      }
      out += '"';
      return;
    case ckChar:
      out += '\\';
      if (const std::string_view name = charName(value.charVal()); !name.empty()) {
        out += name;
      } else {
        appendUtf8(out, value.charVal());
      }
      return;
    case ckKeyword:
      out += ':';
      out += value.kwName();
      return;
    case ckSymbol: out += value.symName(); return;
    case ckRegex:
      out += "#\"";
      out += value.regexSource();
      out += '"';
      return;
    case ckList: appendItems(out, value.items(), "(", ')'); return;
    case ckVector: appendItems(out, value.items(), "[", ']'); return;
    case ckSet: appendItems(out, value.items(), "#{", '}'); return;
    case ckMap: {
      out += '{';
      bool first = true;
      for (const CljPair& pair : value.pairs()) {
        if (!first) out += ", ";
        first = false;
        appendAsPr(out, pair.key);
        out += ' ';
        appendAsPr(out, pair.value);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

bool sameKey(const CljVal& a, const CljVal& b) {
  const NumberCategory category = categoryOf(a.kind);
  if (category != NumberCategory::none) {
    // Also turns away a number set against a non-number, whose category is none.
    if (categoryOf(b.kind) != category) return false;
    switch (category) {
      case NumberCategory::integer:
        // Two longs skip the building of text; only a pair with a big integer in it is compared by
        // digits.
        if (a.kind == ckInt && b.kind == ckInt) return a.intVal() == b.intVal();
        return integerText(a) == integerText(b);
      case NumberCategory::floating: return sameFloat(a.floatVal(), b.floatVal());
      case NumberCategory::ratio: return a.numberText() == b.numberText();
      case NumberCategory::decimal: return decimalValueKey(a.numberText()) == decimalValueKey(b.numberText());
      case NumberCategory::none: break;
    }
  }
  // Must come before the test for equal kinds, which would keep (1 2) and [1 2] apart. Sequences
  // of different lengths compare unequal.
  if (isSequential(a.kind) && isSequential(b.kind)) {
    const std::span<const CljVal> left = a.items();
    const std::span<const CljVal> right = b.items();
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), sameKey);
  }
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ckNil: return true;
    case ckBool: return a.boolVal() == b.boolVal();
    case ckChar: return a.charVal() == b.charVal();
    case ckString: return a.strVal() == b.strVal();
    case ckKeyword: return a.kwName() == b.kwName();
    case ckSymbol: return a.symName() == b.symName();
    case ckSet: return sameElements(a.items(), b.items());
    case ckMap: return sameEntries(a.pairs(), b.pairs());
    default: return false;  // a regex
  }
}

// Each case mirrors a rule of sameKey: whatever that takes as equal must hash alike here. Unequal
// keys may share a hash, since callers check again with sameKey.
std::uint64_t keyHash(const CljVal& value) {
  switch (value.kind) {
    case ckNil: return 0x6E696C;
    case ckBool: return value.boolVal() ? 0x74727565 : 0x66616C7365;
    case ckInt:
    case ckBigInt: return textHash(integerText(value), 1);
    case ckFloat: {
      const double number = value.floatVal();
      // NaNs can differ in their bits yet count as one key, so they share a fixed hash.
      if (std::isnan(number)) return 0x4E614E;
      std::uint64_t bits = 0;
      const double normal = number == 0 ? 0.0 : number;  // -0.0 equals 0.0
      std::memcpy(&bits, &normal, sizeof bits);
      return mix(2, bits);
    }
    case ckRatio: return textHash(value.numberText(), 3);
    case ckBigDec: return textHash(decimalValueKey(value.numberText()), 4);
    case ckChar: return mix(5, value.charVal());
    case ckString: return textHash(value.strVal(), 6);
    case ckKeyword: return textHash(value.kwName(), 7);
    case ckSymbol: return textHash(value.symName(), 8);
    case ckRegex: return textHash(value.regexSource(), 9);
    // Lists and vectors share one seed because they can be equal to each other.
    case ckList:
    case ckVector: {
      std::uint64_t hash = 10;
      for (const CljVal& item : value.items()) hash = mix(hash, keyHash(item));
      return hash;
    }
    // Addition gives the same sum in whatever order the elements were read, and unsigned overflow
    // simply wraps.
    case ckSet: {
      std::uint64_t sum = 11;
      for (const CljVal& item : value.items()) sum += keyHash(item);
      return sum;
    }
    case ckMap: {
      std::uint64_t sum = 12;
      // Key and value are mixed before summing, so that {a 1, b 2} and {a 2, b 1} do not add up
      // the same parts.
      for (const CljPair& pair : value.pairs()) sum += mix(keyHash(pair.key), keyHash(pair.value));
      return sum;
    }
  }
  return 0;
}

std::string printedReadably(const CljVal& value) {
  std::string out;
  appendAsPr(out, value);
  return out;
}

// Only the outermost value is treated specially; nested ones go through the printer. The string
// "a" alone gives a, but inside a vector it gives ["a"]. Likewise 5N gives 5, and [5N] gives [5N].
std::string keyText(const CljVal& value) {
  std::string out;
  switch (value.kind) {
    case ckNil: return "null";
    case ckString: return std::string(value.strVal());
    case ckChar: appendUtf8(out, value.charVal()); return out;
    case ckFloat: appendJavaDouble(out, value.floatVal()); return out;
    case ckBigInt: return std::string(value.numberText());
    case ckBigDec: return std::string(value.numberText());
    case ckRegex: return std::string(value.regexSource());
    default: appendAsPr(out, value); return out;
  }
}

// The two ways can name different keys. For the keys a b b a, the small map tries a against all
// the others first and reports 0 and 3, while the other way stops at the second b and reports 2
// for both. When nothing repeats, `found` is left as it was.
bool findDuplicate(std::span<const CljVal> keys, bool smallMap, Duplicate& found) {
  if (smallMap) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      for (std::size_t j = i + 1; j < keys.size(); ++j) {
        if (sameKey(keys[i], keys[j])) {
          found = {i, j};
          return true;
        }
      }
    }
    return false;
  }
  std::unordered_multimap<std::uint64_t, std::size_t> seen;
  seen.reserve(keys.size());
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const std::uint64_t hash = keyHash(keys[j]);
    const auto [first, last] = seen.equal_range(hash);
    if (std::any_of(first, last, [&](const auto& entry) { return sameKey(keys[entry.second], keys[j]); })) {
      // The position named matters because equal keys can have different texts, as (1) and [1] do.
      found = {j, j};
      return true;
    }
    seen.emplace(hash, j);
  }
  return false;
}

}  // namespace pellux::clojure
