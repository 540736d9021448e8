// The printed form of a value, as the read command prints each form: one
// dispatch on the kind, lists in parentheses, vectors in brackets, maps in
// braces with ", " between pairs, strings in double quotes as they are.
#pragma once

#include <string>

#include "types/buffer.hpp"
#include "types/types.hpp"

namespace pellux {

// Printing into a TextBuffer costs the least; the others print through one.
std::string printValue(const CljVal& value);
void appendPrinted(std::string& out, const CljVal& value);
void appendPrinted(TextBuffer& out, const CljVal& value);

}  // namespace pellux
