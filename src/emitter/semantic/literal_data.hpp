// Large constants of the program (a vector of thousands of numbers, a
// quoted table) as one string that the runtime builds them from
// (rtLiteral): nim and the C compiler take a long string in time and memory
// linear in its length, where the same values as the arguments of one call
// took them minutes and gigabytes. Smaller constants stay calls, readable in
// the module.
#pragma once

#include <cstddef>
#include <string>

#include "types/types.hpp"

namespace pellux::semantic {

// A constant that holds this many values or more (its elements, and
// theirs) is described.
inline constexpr std::size_t describedValues = 64;
// The longest description built: a larger constant is refused with an
// EmitterError, well before nim would need more memory than a machine has.
inline constexpr std::size_t longestDescription = std::size_t{64} << 20;

// Whether the constant `form` (as data inside a quote with `quoted`, else as
// an expression) is one to describe: a collection that holds at least
// describedValues values, none of them a regex (each regex literal is a
// pattern of its own, which a shared value would not keep).
bool isDescribable(const CljVal& form, bool quoted);

// Appends the expression `rtLiteral("...")` that builds such a form.
void appendDescribedLiteral(std::string& out, const CljVal& form, bool quoted);

}  // namespace pellux::semantic
