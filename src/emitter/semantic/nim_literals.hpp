// Nim literals for the values of the source, as the semantic translation
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emitter/literals.hpp"

namespace pellux::semantic {

// A Nim string literal holding exactly these bytes, by the one writer of
// string literals.
inline void appendNimString(std::string& out, std::string_view bytes) {
  appendStringLiteral(out, bytes, CarriageReturn::asCode);
}
inline std::string nimString(std::string_view bytes) {
  std::string out;
  appendNimString(out, bytes);
  return out;
}
// A Nim expression of type int64 for the value. (Floats are written as the
// reference translation writes them, by appendFloatLiteral.)
void appendNimInt(std::string& out, std::int64_t value);

}  // namespace pellux::semantic
