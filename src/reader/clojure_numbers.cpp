/*
 * Turns the text of one number token into a value, or throws a ReaderError at the offset it is
 * given. readNumberToken tries the integer, decimal and ratio matchers in turn; a matcher returns
 * nullopt when the token is not of its form, which lets the next one try. Integer and ratio digits
 * build up in a Magnitude of unlimited size, and asLong decides afterwards whether the result fits
 * a long or must be kept as text. Decimals skip Magnitude: they become a double, or with M the
 * text bigDecimalText writes. decimalValueKey parses that same text layout, so the two must change
 * together. No state is kept between calls.
 */
#include "reader/clojure_numbers.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace pellux::clojure {

namespace {

// ---- magnitudes beyond 64 bits ---------------------------------------------

// An unsigned integer of any size, in 32-bit limbs, least significant first,
// without leading zero limbs. Literals are short; the operations are the
// schoolbook ones.
struct Magnitude {
  // Zero is the empty vector, and 2^32 is {0, 1}. compare, bitLength and isZero count on the top
  // limb not being zero, so an operation that can clear it must end with trim().
  std::vector<std::uint32_t> limbs;

  bool isZero() const { return limbs.empty(); }
  // Full limbs below the top one count 32 bits each, and the top one counts without its leading
  // zeros: for 2^32, held as {0, 1}, that is 32 + (32 - 31) = 33.
  std::size_t bitLength() const {
    if (limbs.empty()) return 0;
    return 32 * (limbs.size() - 1) + (32 - static_cast<std::size_t>(std::countl_zero(limbs.back())));
  }
  // Drops whatever lies above 64 bits, so the bit length must be checked first, as asLong does.
  std::uint64_t low64() const {
    std::uint64_t value = limbs.empty() ? 0 : limbs[0];
    if (limbs.size() > 1) value |= static_cast<std::uint64_t>(limbs[1]) << 32;
    return value;
  }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  // Makes the value value * factor + addend, the step that appends one digit. Leading zero digits
  // leave zero as the empty vector, since no carry is left to push.
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs) {
      // Cannot overflow: the largest case, (2^32 - 1) * (2^32 - 1) + (2^32 - 1), is still below
      // 2^64.
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  // Divides in place; returns the remainder.
  std::uint32_t divideSmall(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
      // The remainder is below the divisor, so it fits the upper 32 bits here and the quotient of
      // this step fits one limb. Going from the top limb down is what carries it along.
      const std::uint64_t current = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }
  // The index is not checked; it must lie within the limbs, as it does in divide, which stays
  // below bitLength().
  bool bit(std::size_t index) const { return (limbs[index / 32] >> (index % 32)) & 1u; }
};

// Returns -1, 0 or 1. More limbs means a larger value only because neither side has leading zero
// limbs.
int compare(const Magnitude& a, const Magnitude& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, for a >= b.
void subtract(Magnitude& a, const Magnitude& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    // A negative difference borrows 2^32 from the next limb. For {0, 1} - {1}, the low limb gives
    // -1, stored as 0xFFFFFFFF with a borrow, and the high limb gives 1 - 1 = 0, which trim() then
    // removes.
    std::int64_t difference = static_cast<std::int64_t>(a.limbs[i]) - borrow - (i < b.limbs.size() ? b.limbs[i] : 0);
    borrow = difference < 0 ? 1 : 0;
    a.limbs[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
  }
  a.trim();
}

void shiftLeftOne(Magnitude& a) {
  std::uint32_t carry = 0;
  for (std::uint32_t& limb : a.limbs) {
    const std::uint32_t next = limb >> 31;
    limb = (limb << 1) | carry;
    carry = next;
  }
  if (carry != 0) a.limbs.push_back(carry);
}

// The quotient and remainder of a / b, b not zero, bit by bit.
std::pair<Magnitude, Magnitude> divide(const Magnitude& a, const Magnitude& b) {
  Magnitude quotient;
  quotient.limbs.assign(a.limbs.size(), 0);
  Magnitude remainder;
  // Brings down one bit of a at a time from the top. The remainder is below b before each step, so
  // after doubling one subtraction is enough. For 6 / 4 the remainder goes 1, 3, 6; only the last
  // reaches 4, leaving quotient 1 and remainder 2.
  for (std::size_t i = a.bitLength(); i-- > 0;) {
    shiftLeftOne(remainder);
    if (a.bit(i)) {
      // A zero remainder has no limb to set the bit in; the limb added here becomes 1 at once, so
      // it is not a leading zero.
      if (remainder.limbs.empty()) remainder.limbs.push_back(0);
      remainder.limbs[0] |= 1u;
    }
    if (compare(remainder, b) >= 0) {
      subtract(remainder, b);
      quotient.limbs[i / 32] |= 1u << (i % 32);
    }
  }
  quotient.trim();
  return {quotient, remainder};
}

// Euclid's algorithm: (6, 4) becomes (4, 2), then (2, 0), giving 2. When a is the smaller, the
// first round merely swaps the two; when b is zero, a is returned.
Magnitude greatestCommonDivisor(Magnitude a, Magnitude b) {
  while (!b.isZero()) {
    Magnitude remainder = divide(a, b).second;
    a = std::move(b);
    b = std::move(remainder);
  }
  return a;
}

std::string decimalText(Magnitude value) {
  if (value.isZero()) return "0";
  std::string digits;
  while (!value.isZero()) {
    // Takes nine decimal digits per division, 10^9 being the largest power of ten that fits 32
    // bits.
    std::uint32_t chunk = value.divideSmall(1'000'000'000);
    // Every chunk but the topmost must give all nine digits, zeros included. 1000000005 gives the
    // chunk 5, written "500000000" in reverse, then 1; without the padding it would come out as
    // "15".
    for (int i = 0; i < 9 && (chunk != 0 || !value.isZero()); ++i) {
      digits += static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above every radix, so a comparison with the radix rejects the character without a separate
  // test.
  return 99;
}

// Does not check the digits: a character outside the radix would silently add a wrong value, so
// callers test them first. No digits at all give zero.
Magnitude parseMagnitude(std::string_view digits, int radix) {
  Magnitude result;
  for (char c : digits) result.multiplyAdd(static_cast<std::uint32_t>(radix), static_cast<std::uint32_t>(digitValue(c)));
  return result;
}

// ---- building the values ---------------------------------------------------

[[noreturn]] void fail(std::string message, std::uint32_t offset) { throw ReaderError(message, offset); }

[[noreturn]] void invalidNumber(std::string_view token, std::uint32_t offset) {
  fail("Invalid number: " + std::string(token), offset);
}

// A magnitude below 2^63, or exactly 2^63 when negative, is a long: Clojure
// tests the bit length of the signed value.
std::optional<std::int64_t> asLong(bool negative, const Magnitude& magnitude) {
  if (magnitude.bitLength() > 64) return std::nullopt;
  const std::uint64_t value = magnitude.low64();
  // With the top bit set only -2^63 is a long: -9223372036854775808 passes, while
  // 9223372036854775808 becomes a big integer.
  if (value >> 63 != 0 && !(negative && value == std::uint64_t{1} << 63)) return std::nullopt;
  // The negation is done on the unsigned value, where 2^63 maps to itself; negating it as a signed
  // integer would overflow.
  return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

CljVal bigIntValue(bool negative, const Magnitude& magnitude, CljArena& arena) {
  std::string text = decimalText(magnitude);
  // Zero takes no sign, so it has a single text.
  if (negative && !magnitude.isZero()) text.insert(text.begin(), '-');
  return cljTextValue(ckBigInt, arena, text);
}

// With `big` set, even a small value is kept as a big integer; without it, a value becomes one
// only when it does not fit a long.
CljVal integerValue(bool negative, const Magnitude& magnitude, bool big, CljArena& arena) {
  if (!big) {
    if (const std::optional<std::int64_t> value = asLong(negative, magnitude)) return cljInt(*value);
  }
  return bigIntValue(negative, magnitude, arena);
}

// How many digits of each radix Java's BigInteger parses as one int: a digit
// it cannot take is reported with the whole group that holds it.
constexpr int digitsPerGroup[37] = {0, 0, 30, 19, 15, 13, 11, 11, 10, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7,
                                    7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5};

// The digits of NrDIGITS in radix N, as BigInteger checks them.
void checkRadixDigits(std::string_view digits, int radix, std::uint32_t offset) {
  if (radix < 2 || radix > 36) fail("Radix out of range", offset);
  std::size_t start = 0;
  while (start < digits.size() && digitValue(digits[start]) == 0) ++start;
  const std::size_t count = digits.size() - start;
  if (count == 0) return;
  const std::size_t perGroup = static_cast<std::size_t>(digitsPerGroup[radix]);
  // The first group takes the odd digits and the later ones are full: 20 decimal digits split into
  // 2, 9 and 9. In 2r12 the only group is "12", so the message is: For input string: "12" under
  // radix 2.
  std::size_t groupLength = count % perGroup == 0 ? perGroup : count % perGroup;
  for (std::size_t at = start; at < digits.size(); at += groupLength, groupLength = perGroup) {
    const std::string_view group = digits.substr(at, groupLength);
    for (char c : group) {
      if (digitValue(c) >= radix) {
        std::string message = "For input string: \"" + std::string(group) + "\"";
        if (radix != 10) message += " under radix " + std::to_string(radix);
        fail(message, offset);
      }
    }
  }
}

bool allOf(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isHexDigit(char c) { return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isRadixDigit(char c) { return digitValue(c) < 36; }

// The integer forms, after the sign: 0, decimal, 0x hex, 0 octal, NrDIGITS,
// each with an optional N; a 0 followed by other digits is no number.
std::optional<CljVal> matchInteger(std::string_view token, CljArena& arena, std::uint32_t offset) {
  std::string_view body = token;
  const bool negative = !body.empty() && body[0] == '-';
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  if (body.empty() || !isDecimalDigit(body[0])) return std::nullopt;

  // NrDIGITS takes a final N as a digit; the other forms cannot.
  const std::size_t r = body.find_first_of("rR");
  // At most two digits may stand before the r, so the radix read below is from 1 to 99 and its
  // parse cannot fail; checkRadixDigits then refuses those outside 2 to 36.
  if (r != std::string_view::npos && r >= 1 && r <= 2 && body[0] != '0' && allOf(body.substr(0, r), isDecimalDigit)) {
    const std::string_view digits = body.substr(r + 1);
    if (!digits.empty() && allOf(digits, isRadixDigit)) {
      int radix = 0;
      std::from_chars(body.data(), body.data() + r, radix);
      checkRadixDigits(digits, radix, offset);
      return integerValue(negative, parseMagnitude(digits, radix), false, arena);
    }
  }

  const bool big = body.back() == 'N';
  if (big) body.remove_suffix(1);
  if (body.empty()) return std::nullopt;
  // The sign is dropped here: -0 reads as the long 0, since integers have no negative zero.
  if (body == "0") return big ? cljTextValue(ckBigInt, arena, "0") : cljInt(0);
  if (body[0] != '0') {
    if (!allOf(body, isDecimalDigit)) return std::nullopt;
    return integerValue(negative, parseMagnitude(body, 10), big, arena);
  }
  // A bare 0x has no digits and must not match, hence the size test.
  if (body.size() > 2 && (body[1] == 'x' || body[1] == 'X') && allOf(body.substr(2), isHexDigit)) {
    return integerValue(negative, parseMagnitude(body.substr(2), 16), big, arena);
  }
  // 017 reads as 8 + 7 = 15. A token such as 09 must throw just below rather than return nullopt,
  // because matchDecimal would accept it as 9.0; 09.5 does go on to matchDecimal.
  if (allOf(body.substr(1), isOctalDigit)) return integerValue(negative, parseMagnitude(body.substr(1), 8), big, arena);
  // 0 followed by digits that are not all octal matches no integer form
  // with a value: Clojure calls it an invalid number.
  if (allOf(body, isDecimalDigit)) invalidNumber(token, offset);
  return std::nullopt;
}

// [-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?M?, split into its parts.
struct DecimalParts {
  bool negative = false;
  // The parts are views into the token, so they are valid only as long as its text is.
  std::string_view integer;
  std::string_view fraction;
  std::string_view exponent;  // with its sign, if any
  bool big = false;
};

std::optional<DecimalParts> matchDecimal(std::string_view token) {
  DecimalParts parts;
  std::size_t at = 0;
  const auto digitsFrom = [&token](std::size_t from) {
    std::size_t to = from;
    while (to < token.size() && isDecimalDigit(token[to])) ++to;
    return to;
  };
  if (at < token.size() && (token[at] == '-' || token[at] == '+')) parts.negative = token[at++] == '-';
  std::size_t end = digitsFrom(at);
  // A digit is required before the point: 1. matches, .5 does not.
  if (end == at) return std::nullopt;
  parts.integer = token.substr(at, end - at);
  at = end;
  if (at < token.size() && token[at] == '.') {
    end = digitsFrom(at + 1);
    parts.fraction = token.substr(at + 1, end - at - 1);
    at = end;
  }
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    std::size_t digits = at + 1;
    if (digits < token.size() && (token[digits] == '-' || token[digits] == '+')) ++digits;
    end = digitsFrom(digits);
    if (end == digits) return std::nullopt;
    parts.exponent = token.substr(at + 1, end - at - 1);
    at = end;
  }
  if (at < token.size() && token[at] == 'M') {
    parts.big = true;
    ++at;
  }
  // The whole token must be used up; 1.5x is no decimal even though its start is one.
  if (at != token.size()) return std::nullopt;
  return parts;
}

CljVal doubleValue(std::string_view token) {
  // std::from_chars refuses a leading plus sign, here and for the exponents read elsewhere.
  if (token[0] == '+') token.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double, or too small: the point's place and the
    // exponent tell which, as Java's parse gives infinity or zero.
    const bool negative = token[0] == '-';
    const std::size_t e = token.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
      std::string_view text = token.substr(e + 1);
      if (!text.empty() && text[0] == '+') text.remove_prefix(1);
      if (std::from_chars(text.data(), text.data() + text.size(), exponent).ec == std::errc::result_out_of_range) {
        exponent = text[0] == '-' ? -1'000'000 : 1'000'000;
      }
    }
    value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    // Negating also keeps the sign of a zero: -1e-999 gives -0.0.
    if (negative) value = -value;
  }
  return cljFloat(value);
}

}  // namespace

namespace {

// BigDecimal's own text of a decimal: the digits without leading zeros
// (the unscaled value) and the scale, written plainly when the scale is not
// negative and the value not very small, else with an exponent.
std::string bigDecimalText(const DecimalParts& parts, std::string_view token, std::uint32_t offset) {
  std::string digits = std::string(parts.integer) + std::string(parts.fraction);
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
  long long exponent = 0;
  if (!parts.exponent.empty()) {
    std::string_view text = parts.exponent;
    if (text[0] == '+') text.remove_prefix(1);
    if (std::from_chars(text.data(), text.data() + text.size(), exponent).ec != std::errc{}) {
      invalidNumber(token, offset);
    }
  }
  // The value is digits * 10^-scale: 1.50M has digits 150 and scale 2, and 1.5e3M has digits 15
  // and scale 1 - 3 = -2.
  const long long scale = static_cast<long long>(parts.fraction.size()) - exponent;
  // BigDecimal keeps its scale in a 32-bit int, so a scale beyond that range has no value.
  if (scale > std::numeric_limits<std::int32_t>::max() || scale < std::numeric_limits<std::int32_t>::min()) {
    invalidNumber(token, offset);
  }
  std::string text = parts.negative && digits != "0" ? "-" : "";
  const auto length = static_cast<long long>(digits.size());
  // The power of ten of the first digit. For 1.5e3M it is 2 + 1 = 3, so the text is 1.5E+3.
  const long long adjusted = -scale + (length - 1);
  if (scale == 0) return text + digits;
  // 0.00012M has scale 5 and first-digit power -4, so three zeros are put before 12 and it stays
  // plain; 0.0000001M has power -7 and is written 1E-7.
  if (scale > 0 && adjusted >= -6) {
    if (scale >= length) return text + "0." + std::string(static_cast<std::size_t>(scale - length), '0') + digits;
    const auto point = static_cast<std::size_t>(length - scale);
    return text + digits.substr(0, point) + "." + digits.substr(point);
  }
  text += digits[0];
  if (digits.size() > 1) text += "." + digits.substr(1);
  if (adjusted != 0) {
    text += 'E';
    if (adjusted > 0) text += '+';
    text += std::to_string(adjusted);
  }
  return text;
}

// NUM/DEN, reduced as Clojure's division of two integers: a long when both
// parts are longs and the quotient is whole, a big integer when it is whole
// and a part is not a long, else a ratio.
std::optional<CljVal> matchRatio(std::string_view token, CljArena& arena, std::uint32_t offset) {
  const std::size_t slash = token.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view numerator = token.substr(0, slash);
  const std::string_view denominator = token.substr(slash + 1);
  const bool negative = !numerator.empty() && numerator[0] == '-';
  if (!numerator.empty() && (numerator[0] == '-' || numerator[0] == '+')) numerator.remove_prefix(1);
  // A sign is allowed on the numerator only, and neither part takes an N.
  if (numerator.empty() || denominator.empty() || !allOf(numerator, isDecimalDigit) ||
      !allOf(denominator, isDecimalDigit)) {
    return std::nullopt;
  }
  Magnitude top = parseMagnitude(numerator, 10);
  Magnitude bottom = parseMagnitude(denominator, 10);
  // Must come before any division, since divide needs a divisor that is not zero.
  if (bottom.isZero()) fail("Divide by zero", offset);
  // Decided on the parts as written, before they are reduced:
  // 18446744073709551616/4611686018427387904 is 4, but a big integer, because its numerator is no
  // long.
  const bool longs = asLong(negative, top).has_value() && bottom.bitLength() < 64;
  if (top.isZero()) return longs ? cljInt(0) : cljTextValue(ckBigInt, arena, "0");
  const Magnitude common = greatestCommonDivisor(top, bottom);
  top = divide(top, common).first;
  bottom = divide(bottom, common).first;
  if (bottom.limbs.size() == 1 && bottom.limbs[0] == 1) {
    // Reducing only makes the numerator smaller, so when `longs` holds asLong has a value to
    // dereference.
    return longs ? cljInt(*asLong(negative, top)) : bigIntValue(negative, top, arena);
  }
  const std::string text = (negative ? "-" : "") + decimalText(top) + "/" + decimalText(bottom);
  return cljTextValue(ckRatio, arena, text);
}

}  // namespace

CljVal readNumberToken(std::string_view token, CljArena& arena, std::uint32_t offset) {
  // Integers go first because matchDecimal also accepts plain digits: tried the other way round,
  // 12 would read as a double.
  if (std::optional<CljVal> integer = matchInteger(token, arena, offset)) return *integer;
  if (const std::optional<DecimalParts> decimal = matchDecimal(token)) {
    if (decimal->big) return cljTextValue(ckBigDec, arena, bigDecimalText(*decimal, token, offset));
    return doubleValue(token);
  }
  if (std::optional<CljVal> ratio = matchRatio(token, arena, offset)) return *ratio;
  invalidNumber(token, offset);
}

std::string decimalValueKey(std::string_view text) {
  // The text is BigDecimal's: [-]D[.DDD][E[+-]X]. Equal values have the same
  // digits once trailing zeros go, and the same exponent of their first digit.
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t e = text.find('E');
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view power = text.substr(e + 1);
    if (!power.empty() && power[0] == '+') power.remove_prefix(1);
    std::from_chars(power.data(), power.data() + power.size(), exponent);
  }
  const std::size_t point = mantissa.find('.');
  std::string digits(mantissa.substr(0, point));
  if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
  const long long integerDigits = static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
  const std::size_t first = digits.find_first_not_of('0');
  // All zeros share one key, whatever their scale: 0.00 and 0E+3 both give "0".
  if (first == std::string::npos) return "0";
  // Counts the first nonzero digit's place from the point, so the scale cancels out. 1500 gives 4
  // - 0 + 0 and 1.5E+3 gives 1 - 0 + 3, both "15e4"; 0.015 gives 1 - 2 + 0, so "15e-1".
  const long long leading = integerDigits - static_cast<long long>(first) + exponent;
  digits = digits.substr(first);
  // The digits now start with a nonzero one, so the search finds a position and at least one digit
  // remains.
  digits.erase(digits.find_last_not_of('0') + 1);
  return (negative ? "-" : "") + digits + "e" + std::to_string(leading);
}

}  // namespace pellux::clojure
