// Statements: a form's value towards a destination, bodies and branches,
// and the temporaries that keep the arguments of a call in source order
// when a later one needs statements.
#include "emitter/semantic/special_forms.hpp"
#include "emitter/semantic/translation.hpp"

namespace pellux::semantic {

// ---- lines that give a value --------------------------------------------------

void Translation::startDestLine(const Dest& dest) {
  startLine();
  switch (dest.kind) {
    case DestKind::discard: *out += "discard "; break;
    case DestKind::assign:
      *out += dest.ident;
      *out += " = ";
      break;
    case DestKind::declare:
      *out += "let ";
      *out += dest.ident;
      *out += " = ";
      break;
  }
}

Dest Translation::assignable(Dest dest) {
  if (dest.kind != DestKind::declare) return dest;
  line({"var ", dest.ident, ": RtVal"});
  dest.kind = DestKind::assign;
  return dest;
}

void Translation::endValue(const Dest& dest) {
  if (dest.tail != nullptr) line({"break ", dest.tail->label});
}

void Translation::giveText(const Dest& dest, std::string_view text) {
  if (dest.kind != DestKind::discard) {
    startDestLine(dest);
    *out += text;
    *out += '\n';
  }
  endValue(dest);
}

// ---- statements -------------------------------------------------------------

void Translation::emitTo(const CljVal& form, Dest dest) {
  if (const SpecialForm* special = specialFormOf(form); special != nullptr && special->statements != nullptr) {
    return special->statements(*this, form, std::move(dest));
  }
  prepare(form);
  if (dest.kind == DestKind::discard && isTrivial(form) && form.kind != ckSymbol) return endValue(dest);
  if (dest.kind == DestKind::discard && form.kind == ckSymbol) {
    // A name alone does nothing, but an unknown one is still an error.
    resolve(form);
    return endValue(dest);
  }
  startDestLine(dest);
  writeExpr(form);
  *out += '\n';
  endValue(dest);
}

// An empty body is nil.
void Translation::emitBody(std::span<const CljVal> forms, const Dest& dest) {
  if (forms.empty()) return giveText(dest, "rtNil");
  for (std::size_t i = 0; i + 1 < forms.size(); ++i) emitTo(forms[i], discardDest());
  emitTo(forms.back(), dest);
}

void Translation::emitBranch(const CljVal& form, const Dest& dest) {
  emitBranchBody(std::span<const CljVal>(&form, 1), dest);
}

// A nested block must hold a statement even when its forms write none.
void Translation::emitBranchBody(std::span<const CljVal> forms, const Dest& dest) {
  ++indent;
  const std::size_t before = out->size();
  emitBody(forms, dest);
  if (out->size() == before) line("discard");
  --indent;
}

// `keyword` is "if " or "elif "; the statements the test needs come first.
void Translation::testLine(std::string_view keyword, const CljVal& test) {
  if (!isSimpleTest(test)) prepare(test);
  startLine();
  *out += keyword;
  writeTest(test);
  *out += ":\n";
}

// ---- whether a form needs statements -------------------------------------------

bool Translation::needsStatements(const CljVal& form) {
  if (!isCollection(form.kind)) return false;
  const Elements elements(form);
  if (elements.size() == 0) return false;
  if (const bool* known = needsStatementsMemo.find(&form)) return *known;
  bool needs = false;
  const SpecialForm* special = specialFormOf(form);
  if (special != nullptr && (special->statements != nullptr || special->dataItems)) {
    needs = special->statements != nullptr;
  } else {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (needsStatements(elements[i])) {
        needs = true;
        break;
      }
    }
  }
  needsStatementsMemo.add(&form, needs);
  return needs;
}

// A form whose value cannot change, and whose evaluation does nothing,
// while the statements of a later argument run.
bool Translation::isTrivial(const CljVal& form) {
  switch (form.kind) {
    case ckList: return form.items().empty() || (headName(form) == "quote" && form.items().size() == 2);
    case ckVector:
    case ckSet:
    case ckMap: return isConstant(form);
    default: return true;
  }
}

void Translation::prepare(const CljVal& form) {
  if (!needsStatements(form)) return;
  if (const SpecialForm* special = specialFormOf(form); special != nullptr && special->statements != nullptr) {
    materialize(form);
  } else {
    prepareItems(Elements(form));
  }
}

// The items before the last that needs statements are bound first, unless
// nothing can change them meanwhile.
void Translation::prepareItems(const Elements& items) {
  std::size_t last = items.size();
  for (std::size_t i = items.size(); i-- > 0;) {
    if (needsStatements(items[i])) {
      last = i;
      break;
    }
  }
  if (last == items.size()) return;
  for (std::size_t i = 0; i < last; ++i) {
    if (!isTrivial(items[i])) materialize(items[i]);
  }
  prepare(items[last]);
}

void Translation::materialize(const CljVal& form) {
  std::string ident = localName("tmp");
  emitTo(form, declareAs(ident));
  if (std::uint32_t* temp = temps.find(&form)) {
    // Bound again: a temporary not yet used stays the form's.
    if (*temp != none) return;
    *temp = static_cast<std::uint32_t>(tempIdents.size());
    ++liveTemps;
  } else {
    temps.add(&form, static_cast<std::uint32_t>(tempIdents.size()));
    ++liveTemps;
  }
  tempIdents.push_back(std::move(ident));
}

}  // namespace pellux::semantic
