// The emission rules: what each value and each list form becomes as Nim text.
//
// `emitExpr` writes atoms, vectors and the empty list itself and passes every
// non-empty list to `emitSpecialForm`, which looks the head up in one dispatch
// table; bodies of several forms go through `emitBlock`. Every text begins
// with the indentation prefix of the level it is emitted at (two spaces per
// level). A malformed form raises EmitterError with the offset of the form, or
// of the item, whose rule failed; what was written before is then garbage.
#pragma once

#include <cstdint>
#include <span>

#include "emitter/reference/output.hpp"
#include "types/types.hpp"

namespace pellux {

// The text of one value at an indent.
void emitExpr(Output& out, const CljVal& value, int indent);
// The text of a non-empty list form, given its items and the offset its own
// errors report.
void emitSpecialForm(Output& out, std::span<const CljVal> items, int indent, std::uint32_t offset);
// Forms emitted at one indent and joined by line feeds.
void emitBlock(Output& out, std::span<const CljVal> body, int indent);

}  // namespace pellux
