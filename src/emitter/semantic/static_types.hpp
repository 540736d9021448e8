// The static types Clojure's compiler gives expressions, and the primitive
// overloads of clojure.lang.Numbers they make it call, for the inlined
// arithmetic builtins where those overloads give another result than the
// boxed (Object, Object) ones.
#pragma once

#include <span>
#include <string_view>

namespace pellux::semantic {

// A number literal is a primitive; so is a `let` local bound to one and what
// a primitive overload returns. Everything else is an Object.
enum class StaticType { object, primLong, primDouble };

// The type of an inlined builtin call with operands of these types (one or
// two; longer calls of + - * / max min fold as nested pairs).
StaticType callType(std::string_view clojureName, std::span<const StaticType> operands);

// The runtime procedure for a two-operand call whose primitive overload
// differs from the boxed one (same arguments as the boxed direct overload),
// or "" when the boxed one gives the same.
std::string_view primitiveProc(std::string_view clojureName, StaticType a, StaticType b);
// The same for the bool fast path of a test.
std::string_view primitiveBoolProc(std::string_view clojureName, StaticType a, StaticType b);

// Whether a call of that name with more than two operands is inlined as
// nested two-operand calls.
bool foldsInPairs(std::string_view clojureName);

}  // namespace pellux::semantic
