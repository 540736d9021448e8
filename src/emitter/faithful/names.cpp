/*
 * Turns Clojure names into Nim identifiers that stay distinct under Nim's own comparison. Both
 * global and local build a readable candidate with nimCandidate and hand it to claim, which tests
 * its normalised form against the module's and the current procedure's tables and records the
 * result in one of them. A module name is tested only against the locals of the current procedure,
 * so claim module names before the locals of any procedure they could clash with.
 */
#include "emitter/faithful/names.hpp"

#include <array>

namespace pellux::faithful {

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
    // An empty word makes nimCandidate spell the byte in hex.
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

// Separators only set pendingBreak, and the underscore is written when another word follows, so
// none leads, trails or doubles. `c->f` goes c, break, "to", break, f and gives `c_to_f`; `-x-`
// gives `x`.
std::string nimCandidate(std::string_view name) {
  std::string out;
  bool pendingBreak = false;
  auto startWord = [&] {
    if (pendingBreak && !out.empty()) out += '_';
    pendingBreak = false;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Bytes from 0x80 up are kept, so UTF-8 sequences pass through whole.
    if (isAsciiLetter(c) || isAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80) {
      startWord();
      out += c;
    } else if (c == '-' && i + 1 < name.size() && name[i + 1] == '>') {
      pendingBreak = true;
      startWord();
      out += "to";
      pendingBreak = true;
      // Skips the '>' of the arrow, which would otherwise add "gt".
      ++i;
    } else if (c == '-' || c == '_') {
      pendingBreak = true;
    } else {
      std::string_view word = wordFor(c);
      pendingBreak = true;
      startWord();
      // For example, '@' is 0x40, so `a@b` becomes `a_x40_b`.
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
  // Reached for an empty name or one made only of '-' and '_'.
  if (out.empty()) return "v";
  // A leading digit cannot start a Nim identifier: `2d` becomes `v_2d`.
  if (!isAsciiLetter(out[0]) && static_cast<unsigned char>(out[0]) < 0x80) out.insert(0, "v_");
  return out;
}

std::string nimNormalised(std::string_view identifier) {
  std::string out;
  out.reserve(identifier.size());
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    // The first character keeps its case, so `Foo_Bar` gives `Foobar` but `foo_bar` gives
    // `foobar`.
    if (i == 0) {
      out += c;
    } else if (c != '_') {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

NimNames::NimNames() {
  for (std::string_view name : reservedNames) module_.taken.insert(nimNormalised(name));
}

std::string NimNames::global(std::string_view name) { return claim(nimCandidate(name), module_); }

std::string NimNames::local(std::string_view name) { return claim(nimCandidate(name), locals_); }

void NimNames::newProcedure() {
  // Counters go together with the names they numbered, so the next procedure can use `x_2` again.
  // Module names stay taken.
  locals_.taken.clear();
  locals_.nextSuffix.clear();
}

bool NimNames::isTaken(const std::string& normal) const {
  return module_.taken.find(normal) != NameTable::absent || locals_.taken.find(normal) != NameTable::absent;
}

std::string NimNames::claim(std::string candidate, Scope& into) {
  std::string normal = nimNormalised(candidate);
  // The runtime owns every name that starts with "rt" in any case.
  const bool runtimeLike = normal.size() >= 2 && (normal[0] == 'r' || normal[0] == 'R') && normal[1] == 't';
  // Testing the normal form also catches `r-type`, whose candidate `r_type` compares as `rtype`.
  // The prefix adds only "u" to the normal form, which holds no underscores.
  if (runtimeLike) {
    candidate.insert(0, "u_");
    normal.insert(0, "u");
  }
  if (!isTaken(normal)) {
    into.taken.insert(normal);
    return candidate;
  }
  // Numbered variants: `x_2`, `x_3`, ... (one counter per candidate keeps
  // many locals of one name linear).
  int& next = into.nextSuffix[normal];
  // The bare name counts as the first, so numbering starts at 2.
  if (next < 2) next = 2;
  for (;;) {
    std::string numbered = candidate + "_" + std::to_string(next);
    // `x_2` compares as `x2`, so if a user's `x2` is already taken the loop moves on to `x_3`.
    std::string numberedNormal = normal + std::to_string(next);
    ++next;
    if (!isTaken(numberedNormal)) {
      into.taken.insert(numberedNormal);
      return numbered;
    }
  }
}

}  // namespace pellux::faithful
