// The reader, then the printer on every form it returns.
//
// Properties:
//  - the printer never throws, on any tree the reader builds;
//  - printing is deterministic;
//  - every float prints as text that reads back (strtod) as the same double,
//    with no more digits than the shortest such text, in fixed notation
//    exactly when the decimal point falls in the window -6..17;
//  - printing, reading the printed text and printing again gives the same
//    text, provided the forms hold no string with a double quote or a
//    backslash (printed strings are not escaped) and no float printed in
//    scientific notation ("1e+17" reads back as 1 and the symbol e+17).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "check.hpp"
#include "reader/reader.hpp"
#include "text/printer.hpp"

using namespace pellux;

namespace {

// The digits of a printed float, without sign, point, leading or trailing
// zeros, and the position P of the decimal point relative to them.
struct Digits {
  std::string digits;
  long point = 0;
};

Digits digitsOf(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  long exponent = 0;
  const std::size_t e = text.find('e');
  if (e != std::string_view::npos) {
    exponent = std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
    text = text.substr(0, e);
  }
  std::string all;
  long pointAt = static_cast<long>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      pointAt = static_cast<long>(i);
    } else {
      all += text[i];
    }
  }
  std::size_t lead = 0;
  while (lead < all.size() && all[lead] == '0') ++lead;
  Digits d;
  d.digits = all.substr(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  d.point = pointAt - static_cast<long>(lead) + exponent;
  return d;
}

void checkFloatText(double value, const std::string& text) {
  const std::string detail = text;
  if (std::isinf(value)) {
    FUZZ_REQUIRE(text == (value < 0 ? "-inf" : "inf"), detail);
    return;
  }
  FUZZ_REQUIRE(!std::isnan(value), detail);  // the reader never makes one
  if (value == 0) {
    FUZZ_REQUIRE(text == (std::signbit(value) ? "-0.0" : "0.0"), detail);
    return;
  }
  const double back = std::strtod(text.c_str(), nullptr);
  FUZZ_REQUIRE(std::memcmp(&back, &value, sizeof value) == 0, detail);
  FUZZ_REQUIRE((text[0] == '-') == std::signbit(value), detail);
  // The fewest significant digits that survive a round trip.
  int shortest = 17;
  for (int precision = 1; precision <= 17; ++precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    if (std::strtod(buffer, nullptr) == value) {
      shortest = precision;
      break;
    }
  }
  const Digits d = digitsOf(text);
  FUZZ_REQUIRE(!d.digits.empty() && static_cast<int>(d.digits.size()) <= shortest, detail);
  const bool scientific = text.find('e') != std::string::npos;
  FUZZ_REQUIRE(scientific == (d.point < -6 || d.point > 17), detail);
  if (scientific) {
    // d1[.d2...dn]e(+|-)x with x free of leading zeros.
    const std::size_t e = text.find('e');
    FUZZ_REQUIRE(e + 2 < text.size() && (text[e + 1] == '+' || text[e + 1] == '-') && text[e + 2] != '0', detail);
    const std::size_t dot = text.find('.');
    FUZZ_REQUIRE(dot == std::string::npos || (dot < e && text[e - 1] != '0' && dot + 1 < e), detail);
  } else {
    FUZZ_REQUIRE(text.find('.') != std::string::npos, detail);
  }
}

// Walks a tree: checks every float's text, and tells whether the tree can
// be expected to survive printing and reading back.
bool inspect(const CljVal& value) {
  switch (value.kind) {
    case ckFloat: {
      const std::string text = printValue(value);
      checkFloatText(value.floatVal(), text);
      return text.find('e') == std::string::npos;
    }
    case ckString: return value.strVal().find_first_of("\"\\") == std::string_view::npos;
    case ckList:
    case ckVector: {
      bool stable = true;
      for (const CljVal& item : value.items()) stable = inspect(item) && stable;
      return stable;
    }
    default: return true;
  }
}

// Every form's printed text, one per line, as the read command prints them.
std::string printAll(const ReadResult& result) {
  std::string out;
  for (const CljVal& form : result.forms) {
    try {
      out += printValue(form);
    } catch (...) {
      FUZZ_REQUIRE(false, "the printer threw");
    }
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadResult result;
  try {
    result = readAll(text);
  } catch (const PelluxError&) {
    return 0;  // the reader target checks failures
  }
  const std::string printed = printAll(result);
  FUZZ_REQUIRE(printAll(result) == printed, "two printings differ");

  bool stable = true;
  for (const CljVal& form : result.forms) stable = inspect(form) && stable;
  if (!stable) return 0;
  ReadResult again;
  try {
    again = readAll(printed);
  } catch (const PelluxError& error) {
    FUZZ_REQUIRE(false, "printed text does not read back: " + std::string(error.what()) + "\n" + printed);
  }
  FUZZ_REQUIRE(again.forms.size() == result.forms.size(), printed);
  const std::string reprinted = printAll(again);
  FUZZ_REQUIRE(reprinted == printed, printed + "reprinted as\n" + reprinted);
  return 0;
}
