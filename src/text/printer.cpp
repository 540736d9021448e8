// The printed form of a value.
#include "text/printer.hpp"

#include <span>
#include <string>

#include "text/number_text.hpp"
#include "text/utf8.hpp"

namespace pellux {

namespace {

// A text between two optional marks ('\0' for none).
void putText(TextBuffer& out, bool spaced, char before, std::string_view text, char after) {
  char* at = out.room(text.size() + 3);
  // The optional bytes are stored and kept or not, without a branch.
  *at = ' ';
  at += spaced;
  *at = before;
  at += before != '\0';
  at = writeText(at, text);
  *at = after;
  out.advance(at + (after != '\0'));
}

// A list, a vector or a map: the only printing that costs a call, so that
// the elements of a sequence print in its own loop.
void printNested(TextBuffer& out, const CljVal& value);

// One value, behind a space when `spaced`. The kind is looked at once, in one
// dispatch that both sizes and writes the text.
[[gnu::always_inline]] inline void printInto(TextBuffer& out, const CljVal& value, bool spaced) {
  switch (value.kind) {
    case ckList:
    case ckVector:
    case ckMap:
    case ckSet:
      if (spaced) out.put(' ');
      printNested(out, value);
      return;
    // The kinds of Clojure's reader, as Clojure writes them.
    case ckBigInt: putText(out, spaced, '\0', value.numberText(), 'N'); return;
    case ckRatio: putText(out, spaced, '\0', value.numberText(), '\0'); return;
    case ckBigDec: putText(out, spaced, '\0', value.numberText(), 'M'); return;
    case ckRegex:
      if (spaced) out.put(' ');
      out.put('#');
      putText(out, false, '"', value.regexSource(), '"');
      return;
    case ckChar: {
      std::string text;
      appendUtf8(text, value.charVal());
      putText(out, spaced, '\\', text, '\0');
      return;
    }
    case ckString: putText(out, spaced, '"', value.strVal(), '"'); return;
    case ckKeyword: putText(out, spaced, ':', value.kwName(), '\0'); return;
    case ckSymbol: putText(out, spaced, '\0', value.symName(), '\0'); return;
    case ckNil: putText(out, spaced, '\0', "nil", '\0'); return;
    case ckBool: putText(out, spaced, '\0', boolText(value.boolVal()), '\0'); return;
    case ckInt: {
      char* at = out.room(maxIntText + 1);
      *at = ' ';
      out.advance(writeIntText(at + spaced, value.intVal()));
      return;
    }
    case ckFloat: {
      char* at = out.room(maxFloatText + 1);
      *at = ' ';
      out.advance(writeFloatText(at + spaced, value.floatVal()));
      return;
    }
  }
}

void printSequence(TextBuffer& out, std::span<const CljVal> items, char opener, char closer) {
  out.put(opener);
  for (std::size_t i = 0; i < items.size(); ++i) printInto(out, items[i], i != 0);
  out.put(closer);
}

void printMap(TextBuffer& out, std::span<const CljPair> pairs) {
  out.put('{');
  bool first = true;
  for (const CljPair& pair : pairs) {
    if (!first) out.put(", ");
    first = false;
    printInto(out, pair.key, false);
    printInto(out, pair.value, true);
  }
  out.put('}');
}

void printNested(TextBuffer& out, const CljVal& value) {
  switch (value.kind) {
    case ckList: printSequence(out, value.items(), '(', ')'); return;
    case ckVector: printSequence(out, value.items(), '[', ']'); return;
    case ckSet:
      out.put('#');
      printSequence(out, value.items(), '{', '}');
      return;
    default: printMap(out, value.pairs()); return;
  }
}

}  // namespace

void appendPrinted(TextBuffer& out, const CljVal& value) { printInto(out, value, false); }

void appendPrinted(std::string& out, const CljVal& value) {
  TextBuffer printed;
  appendPrinted(printed, value);
  out += printed.view();
}

std::string printValue(const CljVal& value) {
  std::string out;
  appendPrinted(out, value);
  return out;
}

}  // namespace pellux
