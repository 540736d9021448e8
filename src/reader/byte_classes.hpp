// The class of every byte, the one table behind the reader's decisions and
// the reference translation's stripping of whitespace.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pellux {

// One class per byte drives every decision of the reader: where skipping
// stops, which reading operation a form starts, and where a token ends. The
// symbol characters are the classes from quoteByte on.
enum ByteClass : std::uint8_t {
  otherByte,  // ends a token; where a form would start, an empty token
  whitespaceByte,
  commentByte,  // ;
  listByte,     // (
  vectorByte,   // [
  stringByte,   // "
  colonByte,    // :
  quoteByte,    // ' : the quote shorthand where a form starts
  digitByte,
  signByte,  // - +
  symbolByte,
};

constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (unsigned char c : std::string_view(" \t\n\v\f\r")) classes[c] = whitespaceByte;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = symbolByte;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = symbolByte;
  for (unsigned char c : std::string_view("!#%&*./<=>?_")) classes[c] = symbolByte;
  for (int c = '0'; c <= '9'; ++c) classes[c] = digitByte;
  classes['-'] = classes['+'] = signByte;
  classes['\''] = quoteByte;
  classes[';'] = commentByte;
  classes['('] = listByte;
  classes['['] = vectorByte;
  classes['"'] = stringByte;
  classes[':'] = colonByte;
  return classes;
}

inline constexpr std::array<ByteClass, 256> byteClasses = makeByteClasses();

constexpr ByteClass classOf(char byte) { return byteClasses[static_cast<unsigned char>(byte)]; }
constexpr bool isSymbolByte(char byte) { return classOf(byte) >= quoteByte; }
constexpr bool isDigit(char byte) { return classOf(byte) == digitByte; }
// Whitespace as the reader skips it, which is also what stripping a text of
// the reference translation removes: space, tab, LF, VT, FF and CR.
constexpr bool isWhitespace(char byte) { return classOf(byte) == whitespaceByte; }

}  // namespace pellux
