#include <gtest/gtest.h>

#include <vector>

#include "types/types.hpp"

namespace pellux {
namespace {

TEST(Printer, KindNames) {
  const char* names[] = {"ckNil",     "ckBool",   "ckInt",   "ckFloat",  "ckString", "ckKeyword", "ckSymbol",
                         "ckList",    "ckVector", "ckMap",   "ckSet",    "ckChar",   "ckBigInt",  "ckRatio",
                         "ckBigDec",  "ckRegex"};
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
  EXPECT_EQ(values[0].symName(), "symbol-0");
  EXPECT_EQ(values[99999].symName(), "symbol-99999");
  EXPECT_EQ(large.strVal(), big);
  EXPECT_EQ(afterLarge.symName(), "after");
  ASSERT_EQ(wide.items().size(), 100000u);
  EXPECT_EQ(wide.items()[12345].symName(), "symbol-12345");
  arena.clear();
  const CljVal again = cljString(arena, "after clearing");
  EXPECT_EQ(again.strVal(), "after clearing");
}

}  // namespace
}  // namespace pellux
