// Text from outside (a path, an argument, a name in the source) made safe to
// show on a terminal or in a comment: no byte of it can move the cursor,
// change colours, end a line or start a terminal command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellux {

// Appends the text with every control byte (below 0x20, and DEL), every C1
// control written in UTF-8 (U+0080 to U+009F) and every byte that is not
// part of a well-formed UTF-8 sequence written as "\x" and two lowercase hex
// digits, "\x1b" for ESC. Everything else, UTF-8 letters included, stays.
void appendPrintable(std::string& out, std::string_view text);
std::string printable(std::string_view text);

// The length of the character at `at` when appendPrintable keeps it as it
// is (1 to 4 bytes), or 0 when it escapes the byte there.
std::size_t printableLength(std::string_view text, std::size_t at);

}  // namespace pellux
