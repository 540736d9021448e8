/*
 * Checks that text made printable keeps valid UTF-8 but escapes control and malformed bytes, that
 * each value kind maps to its name, and that arena-backed values stay readable as the arena grows
 * and can be made again after a clear.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "types/printable.hpp"
#include "types/types.hpp"

namespace pellux {
namespace {

TEST(Printable, ControlBytesAndBrokenUtf8AreShownEscaped) {
  // Each pair is input, then expected output, escaped byte by byte as two lowercase hex digits.
  // The NUL case passes its length because a view built from a plain literal would stop at the NUL
  // and be empty. C2 85 decodes to U+0085 and is escaped, while C2 A0 is U+00A0, just past the C1
  // range, and stays as it is.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text, 1/2 = 0.5", "plain text, 1/2 = 0.5"},
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {std::string_view("\0", 1), "\\x00"},
      {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x99\x82"},
      // C1 controls written in UTF-8: U+0085 (next line), U+009B (CSI).
      {"\xC2\x85\xC2\x9B\xC2\xA0", "\\xc2\\x85\\xc2\\x9b\xC2\xA0"},
      // A lone continuation byte, a cut sequence, an overlong form, a
      // surrogate, a code point above U+10FFFF.
      {"\x80 \xC3 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       "\\x80 \\xc3 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"\xE2\x9C", "\\xe2\\x9c"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown) << text;
}

TEST(Printer, KindNames) {
  const char* names[] = {"ckNil",     "ckBool",   "ckInt",   "ckFloat",  "ckString", "ckKeyword", "ckSymbol",
                         "ckList",    "ckVector", "ckMap",   "ckSet",    "ckChar",   "ckBigInt",  "ckRatio",
                         "ckBigDec",  "ckRegex"};
  // The kind's numeric value indexes the table, so the names must follow enum order.
  for (int kind = ckNil; kind <= ckRegex; ++kind) EXPECT_EQ(kindName(static_cast<CljKind>(kind)), names[kind]);
}

TEST(Arena, ValuesStayValidAcrossManyAndLargeAllocations) {
  CljArena arena;
  EXPECT_NE(arena.allocate(0), nullptr);  // even before the first block
  std::vector<CljVal> values;
  for (int i = 0; i < 100000; ++i) values.push_back(cljSymbol(arena, "symbol-" + std::to_string(i)));
  const std::string big(1 << 20, 'x');
  const CljVal large = cljString(arena, big);
  const CljVal afterLarge = cljSymbol(arena, "after");
  const CljVal wide = cljVector(arena, values);
  // The first and last symbols are read only now, after the large string and the wide vector were
  // allocated.
  EXPECT_EQ(values[0].symName(), "symbol-0");
  EXPECT_EQ(values[99999].symName(), "symbol-99999");
  EXPECT_EQ(large.strVal(), big);
  EXPECT_EQ(afterLarge.symName(), "after");
  ASSERT_EQ(wide.items().size(), 100000u);
  EXPECT_EQ(wide.items()[12345].symName(), "symbol-12345");
  // Nothing made before this call is read after it.
  arena.clear();
  const CljVal again = cljString(arena, "after clearing");
  EXPECT_EQ(again.strVal(), "after clearing");
}

}  // namespace
}  // namespace pellux
