// The integer, boolean and float text rules: how numbers and booleans become
// text, in the printed tree and in both translations' modules. Floats use the
// shortest digits that read back as the same double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "types/buffer.hpp"

namespace pellux {

// The longest texts of the two number rules: "-9223372036854775808", and
// "-0.00000" followed by 17 digits.
inline constexpr std::size_t maxIntText = 20;
inline constexpr std::size_t maxFloatText = 32;

// Exact powers of ten, 10^0 to 10^22, as far as a double holds them exactly:
// a decimal of at most 15 digits is the quotient of two exact doubles, which
// one division rounds as a full conversion would. The reader and the float
// text rule both rely on it.
inline constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Store the text at `at`, which has room for the longest, and return its end.
char* writeIntText(char* at, std::int64_t value);
char* writeFloatText(char* at, double value);

void appendIntText(std::string& out, std::int64_t value);
void appendFloatText(std::string& out, double value);
void appendIntText(TextBuffer& out, std::int64_t value);
void appendFloatText(TextBuffer& out, double value);
inline std::string_view boolText(bool value) { return value ? "true" : "false"; }

}  // namespace pellux
