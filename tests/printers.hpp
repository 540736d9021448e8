// GoogleTest printers, so that a failing assertion on a kind or a value
// shows its name and printed form rather than raw bytes.
#pragma once

#include <ostream>

#include "text/printer.hpp"
#include "types/types.hpp"

namespace pellux {

inline void PrintTo(CljKind kind, std::ostream* os) { *os << kindName(kind); }

inline void PrintTo(const CljVal& value, std::ostream* os) { *os << kindName(value.kind) << ' ' << printValue(value); }

}  // namespace pellux
