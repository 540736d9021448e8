// The names defined and declared at the top level, from a read form or
// straight from the text. The text scan follows the reader's rules for
// where forms and tokens begin and end, and for which tokens are symbols,
// where it looks at tokens; it gives up (returns nullptr) at much that the
// reader refuses, and needs to notice no more than that: inside a form it
// skips, only brackets, strings and comments matter, since in a text the
// reader reads whole nothing else can hold or end one.
#include "emitter/faithful/definitions.hpp"

#include <array>
#include <cstring>

#include "reader/reader.hpp"

namespace pellux::faithful {

void formDefinitions(const CljVal& form, DefinitionSink& sink) {
  const std::string_view head = headName(form);
  if (head == "do") {
    for (const CljVal& item : form.items().subspan(1)) formDefinitions(item, sink);
  } else if (head == "declare") {
    for (const CljVal& item : form.items().subspan(1)) {
      if (item.kind == ckSymbol) sink.declared(item.symName());
    }
  } else if ((head == "def" || head == "defn") && form.items().size() >= 2 && form.items()[1].kind == ckSymbol) {
    sink.defined(form.items()[1].symName(), head == "defn");
  }
}

namespace {

bool isBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}
bool isDigit(char byte) { return static_cast<unsigned char>(byte - '0') <= 9; }
bool isSign(char byte) { return byte == '-' || byte == '+'; }

class Scanner {
 public:
  Scanner(std::string_view text, DefinitionSink& sink)
      : end_(text.data() + text.size()), at_(text.data()), sink_(sink) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto c = static_cast<char>(byte);
      symbolByte_[static_cast<std::size_t>(byte)] = isSymChar(static_cast<unsigned char>(byte));
      inSkip_[static_cast<std::size_t>(byte)] = c == '(' || c == '[' || c == ')' || c == ']' || c == '"' || c == ';';
    }
  }

  void run() {
    for (;;) {
      at_ = skipBlank(at_);
      if (at_ == end_) return;
      at_ = *at_ == '(' ? topList(at_, 0) : skipForm(at_);
      if (at_ == nullptr) return;
    }
  }

 private:
  struct Token {
    const char* stop;
    bool isSymbol;
  };

  // Whitespace and comments; only a line feed ends a comment.
  const char* skipBlank(const char* at) const {
    while (at < end_) {
      if (isBlank(*at)) {
        ++at;
      } else if (*at == ';') {
        const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end_ - at));
        at = lineEnd ? static_cast<const char*>(lineEnd) : end_;
      } else {
        break;
      }
    }
    return at;
  }

  // Whether an atom starts here (any byte but the structural ones).
  static bool startsAtom(char byte) { return byte != '(' && byte != '[' && byte != '"' && byte != '\''; }

  // The token at `at` and whether the reader makes a symbol of it; nullptr
  // as its end for an empty token.
  Token token(const char* at) const {
    const char first = *at;
    const char* stop;
    if (isDigit(first) || (isSign(first) && at + 1 < end_ && isDigit(at[1]))) {
      stop = at + 1;
      while (stop < end_ && isDigit(*stop)) ++stop;
      if (stop < end_ && *stop == '.') {
        ++stop;
        while (stop < end_ && isDigit(*stop)) ++stop;
      }
      return {stop, false};
    }
    stop = isSign(first) || first == ':' ? at + 1 : at;
    while (stop < end_ && symbolByte_[static_cast<unsigned char>(*stop)]) ++stop;
    if (stop == at) return {nullptr, false};
    const std::string_view text(at, static_cast<std::size_t>(stop - at));
    if (first == ':' || text == "nil" || text == "true" || text == "false") return {stop, false};
    if (first == '.' || (isSign(first) && text.size() > 1 && text[1] == '.')) {
      // ".5", "-.", "+1.": a number when, past one sign, only digits and at
      // most one point remain.
      std::string_view rest = isSign(first) ? text.substr(1) : text;
      bool numeric = !rest.empty();
      bool point = false;
      for (char c : rest) {
        if (c == '.' && !point) {
          point = true;
        } else if (!isDigit(c)) {
          numeric = false;
          break;
        }
      }
      if (numeric) return {stop, false};
    }
    return {stop, true};
  }

  // Past the string whose opening quote is at `at`; a backslash takes the
  // next byte, whatever it is.
  const char* skipString(const char* at) const {
    for (++at;;) {
      const void* stop = std::memchr(at, '"', static_cast<std::size_t>(end_ - at));
      if (stop == nullptr) return nullptr;
      const char* quote = static_cast<const char*>(stop);
      const void* backslash = std::memchr(at, '\\', static_cast<std::size_t>(quote - at));
      if (backslash == nullptr) return quote + 1;
      at = static_cast<const char*>(backslash) + 2;
      if (at >= end_) return nullptr;
    }
  }

  // Past the one form that starts at `at` (not a blank).
  const char* skipForm(const char* at) {
    for (;;) {
      switch (*at) {
        case '(':
        case '[': return skipNested(at + 1);
        case '"': return skipString(at);
        case '\'':  // the quoted form follows
          at = skipBlank(at + 1);
          if (at == end_) return nullptr;
          continue;
        default: return token(at).stop;
      }
    }
  }

  // Past the closer of the list or vector whose opener ends just before `at`.
  const char* skipNested(const char* at) {
    std::size_t depth = 1;
    for (;;) {
      while (at < end_ && !inSkip_[static_cast<unsigned char>(*at)]) ++at;
      if (at == end_) return nullptr;
      switch (*at) {
        case '(':
        case '[': ++depth; ++at; break;
        case ')':
        case ']':
          ++at;
          if (--depth == 0) return at;
          break;
        case '"':
          at = skipString(at);
          if (at == nullptr) return nullptr;
          break;
        default: {  // a comment, up to its line feed
          const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end_ - at));
          at = lineEnd ? static_cast<const char*>(lineEnd) : end_;
        }
      }
    }
  }

  // Past the elements of a list up to and past its ")".
  const char* skipRest(const char* at) {
    for (;;) {
      at = skipBlank(at);
      if (at == end_ || *at == ']') return nullptr;
      if (*at == ')') return at + 1;
      at = skipForm(at);
      if (at == nullptr) return nullptr;
    }
  }

  // A list at the top level, or inside a top-level `do` `depth` deep.
  const char* topList(const char* at, int depth) {
    if (depth >= maxNestingDepth) return nullptr;
    at = skipBlank(at + 1);
    if (at == end_ || !startsAtom(*at) || *at == ')' || *at == ']') return at == end_ ? nullptr : skipRest(at);
    const char* const headStart = at;
    const Token head = token(at);
    if (head.stop == nullptr) return nullptr;
    const std::string_view name(headStart, static_cast<std::size_t>(head.stop - headStart));
    at = head.stop;
    if (!head.isSymbol) return skipRest(at);
    if (name == "do") {
      for (;;) {
        at = skipBlank(at);
        if (at == end_ || *at == ']') return nullptr;
        if (*at == ')') return at + 1;
        at = *at == '(' ? topList(at, depth + 1) : skipForm(at);
        if (at == nullptr) return nullptr;
      }
    }
    if (name == "declare") {
      for (;;) {
        at = skipBlank(at);
        if (at == end_ || *at == ']') return nullptr;
        if (*at == ')') return at + 1;
        if (!startsAtom(*at)) {
          at = skipForm(at);
        } else {
          const Token item = token(at);
          if (item.stop == nullptr) return nullptr;
          if (item.isSymbol) sink_.declared(std::string_view(at, static_cast<std::size_t>(item.stop - at)));
          at = item.stop;
        }
        if (at == nullptr) return nullptr;
      }
    }
    if (name == "def" || name == "defn") {
      at = skipBlank(at);
      if (at < end_ && startsAtom(*at) && *at != ')' && *at != ']') {
        const Token defined = token(at);
        if (defined.stop == nullptr) return nullptr;
        if (defined.isSymbol) {
          sink_.defined(std::string_view(at, static_cast<std::size_t>(defined.stop - at)), name == "defn");
        }
        at = defined.stop;
      }
    }
    return skipRest(at);
  }

  const char* const end_;
  const char* at_;
  DefinitionSink& sink_;
  std::array<bool, 256> symbolByte_{};
  std::array<bool, 256> inSkip_{};  // the bytes that matter inside a skipped form
};

}  // namespace

void scanDefinitions(std::string_view text, DefinitionSink& sink) { Scanner(text, sink).run(); }

}  // namespace pellux::faithful
