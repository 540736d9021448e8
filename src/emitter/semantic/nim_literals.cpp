#include "emitter/semantic/nim_literals.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "types/types.hpp"

namespace pellux::semantic {

void appendNimString(std::string& out, std::string_view bytes) {
  constexpr char hex[] = "0123456789ABCDEF";
  // Bytes of 128 and above stand for themselves too: UTF-8 text stays
  // readable.
  auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c != '"' && c != '\\' && byte >= 0x20 && byte != 0x7F;
  };
  out += '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Runs of bytes that stand for themselves go in whole.
    std::size_t run = i;
    while (run < bytes.size() && plain(bytes[run])) ++run;
    if (run != i) {
      out.append(bytes.data() + i, run - i);
      i = run;
      if (i == bytes.size()) break;
    }
    const char c = bytes[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  out += '"';
}

void appendNimInt(std::string& out, std::int64_t value) {
  // -9223372036854775808 is not a Nim literal: the minus applies to a
  // literal that does not fit.
  if (value == std::numeric_limits<std::int64_t>::min()) {
    out += "low(int64)";
    return;
  }
  appendIntText(out, value);
}

}  // namespace pellux::semantic
