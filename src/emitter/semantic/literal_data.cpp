/*
 * Decides whether a constant collection is large enough to hand to the runtime as one string, and
 * writes that string. One recursive walk counts the values, a second writes each as a tag letter
 * and its content. Both strip quotes through the same helper, so they agree on what the data is.
 * Ask isDescribable before appendDescribedLiteral, since the second walk throws on a regex.
 */
#include "emitter/semantic/literal_data.hpp"

#include <bit>
#include <cstdint>

#include "emitter/semantic/nim_literals.hpp"
#include "emitter/semantic/translation.hpp"
#include "text/number_text.hpp"

namespace pellux::semantic {

namespace {

// Outside a quote, a constant list is () or (quote X), which stands for X.
const CljVal& meant(const CljVal& form, bool& quoted) {
  if (quoted || form.kind != ckList || form.items().empty()) return form;
  // Tells the caller that everything below is data, so a further (quote x) in there stays a list
  // of two elements.
  quoted = true;
  return form.items()[1];
}

struct Tally {
  std::size_t values = 0;
  bool regex = false;
};

void tally(const CljVal& given, bool quoted, Tally& count) {
  const CljVal& form = meant(given, quoted);
  ++count.values;
  if (form.kind == ckRegex) count.regex = true;
  // The count may stop short once a regex is seen, as isDescribable then refuses whatever the
  // number.
  if (count.regex || !isCollection(form.kind)) return;
  const Elements elements(form);
  for (std::size_t i = 0; i < elements.size() && !count.regex; ++i) tally(elements[i], quoted, count);
}

void describeText(std::string& out, char tag, std::string_view text) {
  // The length goes first, so the text needs no escaping here: "a:b" becomes s3:a:b.
  out += tag;
  appendIntText(out, static_cast<std::int64_t>(text.size()));
  out += ':';
  out += text;
}

// The description, as rt_literal.nim reads it.
void describe(std::string& out, const CljVal& given, bool quoted) {
  if (out.size() > longestDescription) {
    throw EmitterError("Literal too large to build: more than 64 MiB as data", given.offset);
  }
  const CljVal& form = meant(given, quoted);
  switch (form.kind) {
    case ckNil: out += 'n'; return;
    case ckBool: out += form.boolVal() ? 't' : 'f'; return;
    case ckInt:
      out += 'i';
      appendIntText(out, form.intVal());
      out += ';';
      return;
    case ckFloat: {
      constexpr char hex[] = "0123456789abcdef";
      // The raw bits keep -0.0 and NaN exact; 1.0 becomes d3ff0000000000000, always 16 digits, so
      // no end mark is needed.
      const auto bits = std::bit_cast<std::uint64_t>(form.floatVal());
      out += 'd';
      for (int shift = 60; shift >= 0; shift -= 4) out += hex[(bits >> shift) & 15];
      return;
    }
    case ckChar:
      out += 'c';
      appendIntText(out, form.charVal());
      out += ';';
      return;
    case ckString: return describeText(out, 's', form.strVal());
    case ckKeyword: return describeText(out, 'k', form.kwName());
    case ckSymbol: return describeText(out, 'y', form.symName());
    case ckBigInt: return describeText(out, 'B', form.numberText());
    case ckBigDec: return describeText(out, 'D', form.numberText());
    case ckRatio: {
      const std::string_view text = form.numberText();
      const std::size_t slash = text.find('/');
      describeText(out, 'r', text.substr(0, slash));
      describeText(out, 'r', text.substr(slash + 1));
      return;
    }
    case ckRegex: throw EmitterError("A regex cannot be described", form.offset);
    case ckList: out += 'l'; break;
    case ckVector: out += 'v'; break;
    case ckSet: out += 'h'; break;
    case ckMap: out += 'm'; break;
  }
  // Only collections get here. The count replaces a closing mark: [1 2] becomes v2:i1;i2;
  const Elements elements(form);
  appendIntText(out, static_cast<std::int64_t>(elements.size()));
  out += ':';
  for (std::size_t i = 0; i < elements.size(); ++i) describe(out, elements[i], quoted);
}

}  // namespace

bool isDescribable(const CljVal& form, bool quoted) {
  // A copy, because tally must strip the outer quote itself.
  bool inside = quoted;
  if (!isCollection(meant(form, inside).kind)) return false;
  Tally count;
  tally(form, quoted, count);
  // The values inside it, that is, without the form itself.
  return !count.regex && count.values > describedValues;
}

void appendDescribedLiteral(std::string& out, const CljVal& form, bool quoted) {
  // Built apart from `out`, so the size limit measures this literal alone.
  std::string description;
  describe(description, form, quoted);
  out += "rtLiteral(";
  appendNimString(out, description);
  out += ')';
}

}  // namespace pellux::semantic
