// Writes benchmark programs in the language subset that pellux reads and
// compiles. The same arguments always give byte-identical output: the only
// source of variety is a fixed-seed splitmix64 of our own, and every number
// is formatted from integers, so neither the C++ library's distributions nor
// its float formatting can change the bytes from one machine to another.
//
//   generate mixed BYTES OUT   definitions, functions, let, if, calls,
//                              operators, strings with escapes, comments,
//                              floats, negative integers, vectors, keywords
//                              and quotes, until at least BYTES are written
//   generate deep BYTES OUT    top-level forms nested DEPTH (500) levels,
//                              repeated until at least BYTES are written
//   generate wide COUNT OUT    one vector of COUNT numbers
//   generate escapes BYTES OUT top-level strings of about 1000 bytes, most
//                              of them escapes, until at least BYTES
//   generate comment BYTES OUT one comment of BYTES bytes, then one form
//   generate symbol BYTES OUT  one symbol of BYTES bytes that mangling
//                              rewrites throughout
//   generate tiny COUNT OUT    COUNT tiny top-level forms, one a line
//
// OUT "-" writes to standard output.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // The slight modulo bias is irrelevant here; what matters is that the
  // sequence is fixed.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  bool percent(unsigned p) { return below(100) < p; }

 private:
  std::uint64_t state_;
};

constexpr std::string_view words[] = {"total", "count", "value", "item",  "node",  "price", "score",  "index",
                                      "limit", "width", "depth", "scale", "delta", "ratio", "offset", "step",
                                      "size",  "level", "rate",  "sum",   "left",  "right", "first",  "last",
                                      "next",  "prev",  "min",   "max",   "avg",   "acc"};
constexpr std::size_t wordCount = sizeof(words) / sizeof(words[0]);

constexpr std::string_view operators[] = {"+", "-", "*", "/", "=", "<", ">"};
constexpr std::string_view comparisons[] = {"=", "<", ">"};

struct Function {
  std::string name;
  int arity;
};

class MixedGenerator {
 public:
  MixedGenerator(std::string& out, Rng& rng) : out_(out), rng_(rng) {}

  void topLevelForm() {
    const auto pick = rng_.below(100);
    if (pick < 10) {
      comment();
    } else if (pick < 30) {
      definition();
    } else if (pick < 65) {
      function();
    } else if (pick < 88) {
      printing();
    } else {
      topLevelCall();
    }
  }

 private:
  std::string_view word() { return words[rng_.below(wordCount)]; }

  std::string freshName(std::string_view suffix = "") {
    std::string name(word());
    name += '-';
    name += word();
    name += '-';
    name += std::to_string(++counter_);
    name += suffix;
    return name;
  }

  void integer() {
    // Negative integers come in several widths so that the number scan sees
    // short and long tokens alike.
    if (rng_.percent(35)) {
      out_ += '-';
      out_ += std::to_string(1 + rng_.below(rng_.percent(50) ? 100 : 10000000));
    } else {
      out_ += std::to_string(rng_.below(rng_.percent(70) ? 1000 : 1000000000));
    }
  }

  void floating() {
    if (rng_.percent(30)) out_ += '-';
    out_ += std::to_string(rng_.below(rng_.percent(60) ? 10 : 100000));
    out_ += '.';
    // Fraction digits from a fixed small set plus random ones, so that short
    // (2.5, -0.25) and long literals both occur.
    static constexpr std::string_view fractions[] = {"5", "25", "125", "75", "0"};
    if (rng_.percent(50)) {
      out_ += fractions[rng_.below(5)];
    } else {
      const auto digits = 1 + rng_.below(9);
      for (std::uint64_t i = 0; i < digits; ++i) out_ += static_cast<char>('0' + rng_.below(10));
    }
  }

  void string() {
    out_ += '"';
    const auto pieces = 1 + rng_.below(6);
    for (std::uint64_t i = 0; i < pieces; ++i) {
      if (i > 0) out_ += ' ';
      out_ += word();
      switch (rng_.below(8)) {
        case 0: out_ += "\\n"; break;
        case 1: out_ += "\\\"quoted\\\""; break;
        case 2: out_ += "\\\\"; break;
        case 3: out_ += ": "; break;
        default: break;
      }
    }
    out_ += '"';
  }

  void keyword() {
    out_ += ':';
    out_ += word();
    if (rng_.percent(30)) {
      out_ += '-';
      out_ += word();
    }
  }

  // A name in scope, else a global; before any name is defined, a number,
  // so that every name the program uses is defined (which the semantic
  // translation of the build command requires).
  void symbolFrom(const std::vector<std::string>& scope) {
    if (!scope.empty() && rng_.percent(85)) {
      out_ += scope[rng_.below(scope.size())];
    } else if (!globals_.empty()) {
      out_ += globals_[rng_.below(globals_.size())];
    } else {
      integer();
    }
  }

  void atom(const std::vector<std::string>& scope) {
    const auto pick = rng_.below(100);
    if (pick < 35) {
      symbolFrom(scope);
    } else if (pick < 60) {
      integer();
    } else if (pick < 72) {
      floating();
    } else if (pick < 84) {
      string();
    } else if (pick < 92) {
      keyword();
    } else {
      static constexpr std::string_view constants[] = {"nil", "true", "false"};
      out_ += constants[rng_.below(3)];
    }
  }

  // A number or a name: the operands that operators get most of the time.
  void numeric(const std::vector<std::string>& scope) {
    const auto pick = rng_.below(100);
    if (pick < 50) {
      symbolFrom(scope);
    } else if (pick < 80) {
      integer();
    } else {
      floating();
    }
  }

  void operatorForm(int depth, std::vector<std::string>& scope) {
    out_ += '(';
    out_ += operators[rng_.below(7)];
    const auto operands = 2 + rng_.below(rng_.percent(70) ? 1 : 3);
    for (std::uint64_t i = 0; i < operands; ++i) {
      out_ += ' ';
      if (depth > 0 && rng_.percent(40)) {
        expression(depth - 1, scope);
      } else {
        numeric(scope);
      }
    }
    out_ += ')';
  }

  void comparison(int depth, std::vector<std::string>& scope) {
    out_ += '(';
    out_ += comparisons[rng_.below(3)];
    out_ += ' ';
    if (depth > 0 && rng_.percent(30)) {
      expression(depth - 1, scope);
    } else {
      numeric(scope);
    }
    out_ += ' ';
    numeric(scope);
    out_ += ')';
  }

  void call(int depth, std::vector<std::string>& scope) {
    const Function& callee = functions_[rng_.below(functions_.size())];
    out_ += '(';
    out_ += callee.name;
    for (int i = 0; i < callee.arity; ++i) {
      out_ += ' ';
      expression(depth - 1, scope);
    }
    out_ += ')';
  }

  void conditional(int depth, std::vector<std::string>& scope) {
    out_ += "(if ";
    comparison(depth - 1, scope);
    out_ += ' ';
    expression(depth - 1, scope);
    if (rng_.percent(75)) {
      out_ += ' ';
      expression(depth - 1, scope);
    }
    out_ += ')';
  }

  void letForm(int depth, std::vector<std::string>& scope) {
    const std::size_t outer = scope.size();
    out_ += "(let [";
    const auto bindings = 1 + rng_.below(3);
    for (std::uint64_t i = 0; i < bindings; ++i) {
      if (i > 0) out_ += ' ';
      std::string name = freshName();
      out_ += name;
      out_ += ' ';
      expression(depth - 1, scope);
      scope.push_back(std::move(name));
    }
    out_ += ']';
    const auto body = 1 + rng_.below(2);
    for (std::uint64_t i = 0; i < body; ++i) {
      out_ += ' ';
      if (i + 1 < body) {
        printingExpression(depth - 1, scope);
      } else {
        expression(depth - 1, scope);
      }
    }
    out_ += ')';
    scope.resize(outer);
  }

  void vector(int depth, std::vector<std::string>& scope) {
    out_ += '[';
    const auto elements = rng_.below(6);
    for (std::uint64_t i = 0; i < elements; ++i) {
      if (i > 0) out_ += ' ';
      if (depth > 0 && rng_.percent(20)) {
        expression(depth - 1, scope);
      } else {
        atom(scope);
      }
    }
    out_ += ']';
  }

  void quoted(std::vector<std::string>& scope) {
    switch (rng_.below(4)) {
      case 0:
        out_ += '\'';
        out_ += word();
        break;
      case 1:
        out_ += "'(";
        out_ += word();
        out_ += ' ';
        integer();
        out_ += ' ';
        string();
        out_ += ')';
        break;
      case 2:
        out_ += "(quote [";
        integer();
        out_ += ' ';
        keyword();
        out_ += "])";
        break;
      default:
        out_ += "(quote ";
        out_ += word();
        out_ += "?)";
        break;
    }
    (void)scope;
  }

  void anonymous(int depth, std::vector<std::string>& scope) {
    const std::size_t outer = scope.size();
    out_ += "(fn [";
    const auto params = 1 + rng_.below(2);
    for (std::uint64_t i = 0; i < params; ++i) {
      if (i > 0) out_ += ' ';
      std::string name = freshName();
      out_ += name;
      scope.push_back(std::move(name));
    }
    out_ += "] ";
    operatorForm(depth - 1, scope);
    out_ += ')';
    scope.resize(outer);
  }

  void expression(int depth, std::vector<std::string>& scope) {
    if (depth <= 0) {
      atom(scope);
      return;
    }
    const auto pick = rng_.below(100);
    if (pick < 25) {
      atom(scope);
    } else if (pick < 47) {
      operatorForm(depth - 1, scope);
    } else if (pick < 64 && !functions_.empty()) {
      call(depth, scope);
    } else if (pick < 74) {
      conditional(depth, scope);
    } else if (pick < 83) {
      letForm(depth, scope);
    } else if (pick < 90) {
      vector(depth - 1, scope);
    } else if (pick < 96) {
      quoted(scope);
    } else {
      anonymous(depth, scope);
    }
  }

  void printingExpression(int depth, std::vector<std::string>& scope) {
    out_ += "(println ";
    string();
    const auto args = rng_.below(3);
    for (std::uint64_t i = 0; i < args; ++i) {
      out_ += ' ';
      expression(depth, scope);
    }
    out_ += ')';
  }

  void comment() {
    out_ += ";";
    if (rng_.percent(30)) out_ += ";";
    const auto count = 2 + rng_.below(10);
    for (std::uint64_t i = 0; i < count; ++i) {
      out_ += ' ';
      out_ += word();
    }
    // Comments may hold bytes that would mean something outside them.
    if (rng_.percent(20)) out_ += " (not \"a\" [form]";
    out_ += '\n';
  }

  void trailingComment() {
    if (rng_.percent(15)) {
      out_ += " ; ";
      out_ += word();
      out_ += ' ';
      out_ += word();
    }
    out_ += '\n';
  }

  void definition() {
    std::vector<std::string> scope;
    std::string name = freshName(rng_.percent(20) ? "?" : "");
    out_ += "(def ";
    out_ += name;
    out_ += ' ';
    expression(static_cast<int>(1 + rng_.below(3)), scope);
    out_ += ')';
    trailingComment();
    globals_.push_back(std::move(name));
  }

  void function() {
    std::vector<std::string> scope;
    std::string name = freshName(rng_.percent(15) ? "!" : "");
    const int arity = static_cast<int>(1 + rng_.below(4));
    out_ += "(defn ";
    out_ += name;
    out_ += " [";
    for (int i = 0; i < arity; ++i) {
      if (i > 0) out_ += ' ';
      std::string param(word());
      param += std::to_string(i);
      out_ += param;
      scope.push_back(std::move(param));
    }
    out_ += ']';
    const auto body = 1 + rng_.below(3);
    for (std::uint64_t i = 0; i < body; ++i) {
      out_ += "\n  ";
      if (i + 1 < body) {
        printingExpression(2, scope);
      } else if (rng_.percent(40)) {
        letForm(4, scope);
      } else {
        expression(4, scope);
      }
    }
    out_ += ')';
    trailingComment();
    if (rng_.percent(30)) out_ += '\n';
    functions_.push_back({std::move(name), arity});
  }

  void printing() {
    std::vector<std::string> scope;
    printingExpression(3, scope);
    trailingComment();
  }

  void topLevelCall() {
    std::vector<std::string> scope;
    if (functions_.empty()) {
      printing();
      return;
    }
    call(3, scope);
    trailingComment();
  }

  std::string& out_;
  Rng& rng_;
  std::vector<Function> functions_;
  std::vector<std::string> globals_;
  std::uint64_t counter_ = 0;
};

void mixed(std::string& out, std::uint64_t bytes) {
  Rng rng(0x70656C6C75780001ULL);
  MixedGenerator generator(out, rng);
  out += "; Benchmark program: definitions, functions and calls.\n";
  while (out.size() < bytes) generator.topLevelForm();
}

// One top-level form whose brackets nest `depth` levels. The levels cycle
// through a call, a vector, an operator and a let whose binding value holds
// the next level (a let is two levels: its list and its binding vector).
// Each of these keeps the indentation level of the generated text constant
// (calls, vectors and operators emit their operands at their own level; a
// let's binding values are emitted at level 0), so the output grows linearly
// with the depth and any cost that grows faster is the compiler's own.
void deepForm(std::string& out, Rng& rng, int depth) {
  std::vector<std::string> closers;
  closers.reserve(static_cast<std::size_t>(depth));
  int nesting = 0;
  for (int step = 0; nesting < depth; ++step) {
    const std::string tag = std::to_string(rng.below(100));
    int kind = step % 4;
    if (kind == 3 && nesting + 2 > depth) kind = 0;
    nesting += kind == 3 ? 2 : 1;
    switch (kind) {
      case 0:
        out += "(step-";
        out += tag;
        out += ' ';
        out += std::to_string(rng.below(1000));
        out += ' ';
        closers.emplace_back(" x)");
        break;
      case 1:
        out += '[';
        out += tag;
        out += " :k ";
        closers.emplace_back("]");
        break;
      case 2:
        out += "(+ -";
        out += tag;
        out += ' ';
        closers.emplace_back(")");
        break;
      default:
        out += "(let [v";
        out += tag;
        out += ' ';
        closers.push_back("] v" + tag + ")");
        break;
    }
  }
  out += "\"leaf\"";
  for (auto closer = closers.rbegin(); closer != closers.rend(); ++closer) out += *closer;
  out += '\n';
}

void deep(std::string& out, std::uint64_t bytes) {
  Rng rng(0x70656C6C75780002ULL);
  out += "; Benchmark program: forms nested 500 levels deep.\n";
  while (out.size() < bytes) deepForm(out, rng, 500);
}

void wide(std::string& out, std::uint64_t count) {
  Rng rng(0x70656C6C75780003ULL);
  out += "; Benchmark program: one vector of many numbers.\n[";
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    const auto pick = rng.below(100);
    if (pick < 50) {
      out += std::to_string(rng.below(100000));
    } else if (pick < 75) {
      out += '-';
      out += std::to_string(1 + rng.below(100000));
    } else {
      if (rng.percent(30)) out += '-';
      out += std::to_string(rng.below(1000));
      out += '.';
      out += std::to_string(rng.below(1000));
    }
    if (i % 16 == 15) out += '\n';
  }
  out += "]\n";
}

void escapes(std::string& out, std::uint64_t bytes) {
  Rng rng(0x70656C6C75780004ULL);
  constexpr std::string_view pieces[] = {"\\n", "\\\"", "\\\\", "\\t", "x", "\\r"};
  out += "; Benchmark program: strings dense with escapes.\n";
  while (out.size() < bytes) {
    out += '"';
    for (int i = 0; i < 500; ++i) out += pieces[rng.below(6)];
    out += "\"\n";
  }
}

void comment(std::string& out, std::uint64_t bytes) {
  out += "; ";
  while (out.size() < bytes) out += "a long comment; ";
  out += "\n1\n";
}

void symbol(std::string& out, std::uint64_t bytes) {
  constexpr std::string_view piece = "name-part?x*";
  while (out.size() < bytes) out += piece;
  out += '\n';
}

void tiny(std::string& out, std::uint64_t count) {
  Rng rng(0x70656C6C75780005ULL);
  constexpr std::string_view forms[] = {"1", "x", "(f)", ":k", "\"s\"", "[]", "2.5", "'a", "(+ 1 2)", "nil"};
  for (std::uint64_t i = 0; i < count; ++i) {
    out += forms[rng.below(10)];
    out += '\n';
  }
}

bool parseCount(const char* text, std::uint64_t& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return *end == '\0';
}

int usage() {
  std::fputs("usage: generate mixed|deep|escapes|comment|symbol BYTES OUT\n       generate wide|tiny COUNT OUT\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string_view kind = argv[1];
  std::uint64_t amount = 0;
  if (!parseCount(argv[2], amount)) return usage();

  std::string out;
  if (kind == "mixed") {
    out.reserve(amount + 4096);
    mixed(out, amount);
  } else if (kind == "deep") {
    out.reserve(amount + 16384);
    deep(out, amount);
  } else if (kind == "wide") {
    wide(out, amount);
  } else if (kind == "escapes") {
    escapes(out, amount);
  } else if (kind == "comment") {
    comment(out, amount);
  } else if (kind == "symbol") {
    symbol(out, amount);
  } else if (kind == "tiny") {
    tiny(out, amount);
  } else {
    return usage();
  }

  const bool toStdout = std::strcmp(argv[3], "-") == 0;
  std::FILE* file = toStdout ? stdout : std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  const bool closed = toStdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (!written || !closed) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
