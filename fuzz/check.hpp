// Helpers shared by the fuzz targets.
//
// A property violation must stop the fuzzer with an input to keep, even in a
// build without assertions, so every check traps after saying which property
// broke; libFuzzer then writes the offending input as a crash artifact.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace fuzzcheck {

[[noreturn]] inline void violated(const char* property, std::string_view detail, const char* file, int line) {
  std::fprintf(stderr, "\n%s:%d: property violated: %s\n", file, line, property);
  if (!detail.empty()) std::fprintf(stderr, "  detail: %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  __builtin_trap();
}

}  // namespace fuzzcheck

#define FUZZ_REQUIRE(cond, detail)                                         \
  do {                                                                     \
    if (!(cond)) fuzzcheck::violated(#cond, (detail), __FILE__, __LINE__); \
  } while (0)
