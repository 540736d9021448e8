/*
 * Gathers the items of a call in a FormList and hands them back to the builder, whose list()
 * applies arena and offset; the free functions check a form's kind before reading its name.
 */
#include "emitter/semantic/macros/expansion.hpp"

#include "text/number_text.hpp"
#include "text/printer.hpp"

namespace pellux::macros {

// Any kind but keyword or string yields a symbol. Text may be a temporary, unlike for symbol().
CljVal Expansion::copied(CljKind kind, std::string_view text) const {
  switch (kind) {
    case ckKeyword: return atOffset(cljKeyword(arena_, text), offset_);
    case ckString: return atOffset(cljString(arena_, text), offset_);
    default: return atOffset(cljSymbol(arena_, text), offset_);
  }
}

CljVal Expansion::call(std::string_view head, std::span<const CljVal> items) const {
  FormList call;
  call.add(symbol(head)).add(items);
  return call.list(*this);
}

CljVal Expansion::call(std::string_view head, const CljVal& first, std::span<const CljVal> items) const {
  FormList call;
  call.add(symbol(head)).add(first).add(items);
  return call.list(*this);
}

// The counter is a shared reference, so this const method still advances it: from 6, prefix "seq"
// gives seq__7. The name is a local string, hence copied().
CljVal Expansion::gensym(std::string_view prefix) const {
  std::string name(prefix);
  name += "__";
  appendIntText(name, static_cast<std::int64_t>(++counter_));
  return copied(ckSymbol, name);
}

// Static, so checks that hold no builder, such as groupsOf, can raise errors too.
void Expansion::failAt(const CljVal& form, const std::string& message) { throw EmitterError(message, form.offset); }

bool isSymbol(const CljVal& form, std::string_view name) { return form.kind == ckSymbol && form.symName() == name; }

bool isKeyword(const CljVal& form, std::string_view name) { return form.kind == ckKeyword && form.kwName() == name; }

// Empty also for () and for a head that is itself a list, as in ((f) x).
std::string_view headName(const CljVal& form) {
  if (form.kind != ckList || form.items().empty() || form.items()[0].kind != ckSymbol) return {};
  return form.items()[0].symName();
}

std::string printedForm(const CljVal& form) { return printValue(form); }

}  // namespace pellux::macros
