// Literal text and names in the generated module: string literals, float
// literals and the one rewriting of a symbol's name into an identifier.
//
// Each appends to the caller's buffer and can not fail. Both translations of
// the program use these, so a name or a literal reads the same in either.
#pragma once

#include <string>
#include <string_view>

namespace pellux {

// The one rewriting of a symbol's name into an identifier of the module.
void mangleName(std::string& out, std::string_view name);

// A Nim string literal denoting exactly the bytes of `text`.
void appendStringLiteral(std::string& out, std::string_view text);

// A float by the float text rule, or the Nim constant for a value that has no
// literal (NaN, Inf, NegInf).
void appendFloatLiteral(std::string& out, double value);

}  // namespace pellux
