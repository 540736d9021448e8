// Nim literals for the values of the source, as the semantic translation
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellux::semantic {

// A Nim string literal holding exactly these bytes.
void appendNimString(std::string& out, std::string_view bytes);
// A Nim expression of type int64 for the value. (Floats are written as the
// reference translation writes them, by appendFloatLiteral.)
void appendNimInt(std::string& out, std::int64_t value);

}  // namespace pellux::semantic
