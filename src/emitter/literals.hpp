// Literal text and names in the generated module: string literals, float
// literals and the one rewriting of a symbol's name into an identifier.
//
// The writers store through a plain pointer into room the caller has made
// for the `...Most` bytes of the given size, and return the end of the text
// they wrote; they may leave scratch bytes past that end, within the room.
// The appenders do the same onto a string. None can fail. Both translations
// of the program use these, so a name or a literal reads the same in either.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "types/buffer.hpp"

namespace pellux {

// The one rewriting of a symbol's name into an identifier of the module.
constexpr std::size_t mangledMost(std::size_t nameSize) { return 6 * nameSize + 8; }
char* writeMangled(char* at, std::string_view name);
void mangleName(std::string& out, std::string_view name);

// A Nim string literal denoting exactly the bytes of `text`: control bytes,
// DEL, the double quote and the backslash escaped, every other byte as it
// is. The two translations differ in one byte only, a carriage return: the
// reference translation's fixed text writes it as "\r", the semantic
// translation's modules have always written it as "\x0D" and keep their
// bytes; both read back as the same byte.
enum class CarriageReturn { asLetter, asCode };
constexpr std::size_t stringLiteralMost(std::size_t textSize) { return 4 * textSize + 2; }
char* writeStringLiteral(char* at, std::string_view text, CarriageReturn carriageReturn = CarriageReturn::asLetter);
void appendStringLiteral(std::string& out, std::string_view text,
                         CarriageReturn carriageReturn = CarriageReturn::asLetter);

// A float by the float text rule, or the Nim constant for a value that has no
// literal (NaN, Inf, NegInf).
void appendFloatLiteral(std::string& out, double value);
void appendFloatLiteral(TextBuffer& out, double value);

}  // namespace pellux
