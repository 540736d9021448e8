/*
 * Builds a Nim identifier in two steps: the Clojure name is spelled out as a readable candidate,
 * then `claim` compares its normalised form with the names already taken and adds a prefix or
 * number where needed. Module names and the current procedure's locals sit in two scopes, and a
 * request is checked against both but recorded in one. The candidate and its normalised form are
 * members reused between requests, so each request clears them before filling them. `newProcedure`
 * has to run between procedures, or the locals of one would still block names in the next.
 */
#include "emitter/semantic/names.hpp"

#include <array>
#include <charconv>

namespace pellux::semantic {

namespace {

// Words for the characters a symbol may hold besides letters and digits.
std::string_view wordFor(char c) {
  switch (c) {
    case '?': return "p";
    case '!': return "bang";
    case '*': return "star";
    case '+': return "plus";
    case '/': return "slash";
    case '=': return "eq";
    case '<': return "lt";
    case '>': return "gt";
    case '.': return "dot";
    case '\'': return "prime";
    case '#': return "hash";
    case '%': return "pct";
    case '&': return "amp";
    case ':': return "colon";
    // The caller takes the empty result as a sign to write the byte in hex: `a$b` becomes
    // `a_x24_b`.
    default: return "";
  }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Nim's keywords and the names of the system module that generated code
// uses or that a user name would hide, all in normalised form.
// clang-format off
constexpr std::array reservedNames = {
    "addr", "and", "as", "asm", "bind", "block", "break", "case", "cast", "concept", "const", "continue",
    "converter", "defer", "discard", "distinct", "div", "do", "elif", "else", "end", "enum", "except",
    "export", "finally", "for", "from", "func", "if", "import", "in", "include", "interface", "is",
    "isnot", "iterator", "let", "macro", "method", "mixin", "mod", "nil", "not", "notin", "object", "of",
    "or", "out", "proc", "ptr", "raise", "ref", "return", "shl", "shr", "static", "template", "try",
    "tuple", "type", "using", "var", "when", "while", "xor", "yield",
    // system names the generated code writes or that must stay visible
    "result", "args", "isNil", "low", "high", "Inf", "NegInf", "NaN", "system", "echo", "int", "int64",
    "float", "float64", "string", "seq", "openArray", "bool", "char", "true", "false", "auto", "untyped",
    "typed", "programBody", "main", "quit",
};
// clang-format on

}  // namespace

// Appends to whatever `out` already holds, so the tests for an empty result and for the first
// character are made against `start`, not 0.
void appendNimCandidate(std::string& out, std::string_view name) {
  const std::size_t start = out.size();
  bool pendingBreak = false;
  // A separator is only noted and gets written when another word follows. Leading, trailing and
  // doubled dashes therefore leave no stray underscore: `-a--b-` gives `a_b`.
  auto startWord = [&] {
    if (pendingBreak && out.size() != start) out += '_';
    pendingBreak = false;
  };
  // Bytes from 0x80 up count as word bytes, so multi-byte UTF-8 characters pass through whole.
  auto wordByte = [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (wordByte(c)) {
      // A word's bytes go in as one run.
      startWord();
      std::size_t run = i + 1;
      while (run < name.size() && wordByte(name[run])) ++run;
      out.append(name.data() + i, run - i);
      i = run - 1;
    } else if (c == '-' && i + 1 < name.size() && name[i + 1] == '>') {
      pendingBreak = true;
      startWord();
      out += "to";
      pendingBreak = true;
      // Skips the `>`, which would otherwise be spelled out as well, giving `c_to_gt_f`.
      ++i;
    } else if (c == '-' || c == '_') {
      pendingBreak = true;
    } else {
      std::string_view word = wordFor(c);
      pendingBreak = true;
      startWord();
      if (word.empty()) {
        constexpr char hex[] = "0123456789abcdef";
        out += 'x';
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 15];
      } else {
        out += word;
      }
      pendingBreak = true;
    }
  }
  // Reached for an empty name or one of dashes and underscores alone, such as `-`.
  if (out.size() == start) {
    out += 'v';
    return;
  }
  // Only a digit can trigger this, since no underscore is written first: `1+` becomes `v_1_plus`.
  if (!isAsciiLetter(out[start]) && static_cast<unsigned char>(out[start]) < 0x80) out.insert(start, "v_");
}

std::string nimNormalised(std::string_view identifier) {
  std::string out;
  appendNimNormalised(out, identifier);
  return out;
}

void appendNimNormalised(std::string& out, std::string_view identifier) {
  out.reserve(out.size() + identifier.size());
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    if (i == 0) {
      out += c;
    } else if (c != '_') {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
}

// The reserved names go into the module scope, which `newProcedure` leaves alone, so globals and
// locals both avoid them: a local called `end` comes out as `end_2`.
NimNames::NimNames() {
  for (std::string_view name : reservedNames) {
    const std::string normal = nimNormalised(name);
    take(normal, NameTable::hashOf(normal), module_);
  }
}

void NimNames::reserve(std::size_t count) { module_.taken.reserve(count); }

void NimNames::take(std::string_view normal, std::uint32_t hash, Scope& into) {
  bool added = false;
  into.taken.insert(normal, hash, added);
}

std::string NimNames::global(std::string_view name) {
  candidate_.clear();
  appendNimCandidate(candidate_, name);
  return claim(module_);
}

std::string NimNames::local(std::string_view name) {
  candidate_.clear();
  appendNimCandidate(candidate_, name);
  return claim(locals_);
}

void NimNames::newProcedure() {
  locals_.taken.clear();
  // These two are cleared together because an index in `suffixed` is also the position in
  // `nextSuffix`.
  locals_.suffixed.clear();
  locals_.nextSuffix.clear();
}

bool NimNames::isTaken(std::string_view normal, std::uint32_t hash) const {
  // The procedure's own table is small and recently used: asked first.
  if (locals_.taken.find(normal, hash) != NameTable::absent) return true;
  return module_.taken.find(normal, hash) != NameTable::absent;
}

std::string NimNames::claim(Scope& into) {
  normal_.clear();
  appendNimNormalised(normal_, candidate_);
  // The runtime owns every name that starts with "rt" in any case.
  const bool runtimeLike = normal_.size() >= 2 && (normal_[0] == 'r' || normal_[0] == 'R') && normal_[1] == 't';
  if (runtimeLike) {
    candidate_.insert(candidate_.begin(), {'u', '_'});
    // No underscore here, as the normalised form has none: `rt-x` gives `u_rt_x` and `urtx`.
    normal_.insert(normal_.begin(), 'u');
  }
  if (const std::uint32_t hash = NameTable::hashOf(normal_); !isTaken(normal_, hash)) {
    take(normal_, hash, into);
    return candidate_;
  }
  // Numbered variants: `x_2`, `x_3`, ... (one counter per candidate keeps
  // many locals of one name linear).
  bool added = false;
  const std::uint32_t counter = into.suffixed.insert(normal_, added);
  if (added) into.nextSuffix.push_back(2);
  const std::size_t candidateLength = candidate_.size();
  const std::size_t normalLength = normal_.size();
  candidate_ += '_';
  for (;;) {
    // The counter moves on even when the number turns out to be taken, so none is tried twice.
    // With `x` and `x2` in use, another `x` tries `x2`, then returns `x_3` and leaves the counter
    // at 4.
    const int next = into.nextSuffix[counter]++;
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, next).ptr - digits;
    normal_.resize(normalLength);
    normal_.append(digits, static_cast<std::size_t>(written));
    if (const std::uint32_t hash = NameTable::hashOf(normal_); !isTaken(normal_, hash)) {
      take(normal_, hash, into);
      candidate_.resize(candidateLength + 1);
      candidate_.append(digits, static_cast<std::size_t>(written));
      return candidate_;
    }
  }
}

}  // namespace pellux::semantic
