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

// Store the text at `at`, which has room for the longest, and return its end.
char* writeIntText(char* at, std::int64_t value);
char* writeFloatText(char* at, double value);

void appendIntText(std::string& out, std::int64_t value);
void appendFloatText(std::string& out, double value);
void appendIntText(TextBuffer& out, std::int64_t value);
void appendFloatText(TextBuffer& out, double value);
inline std::string_view boolText(bool value) { return value ? "true" : "false"; }

}  // namespace pellux
