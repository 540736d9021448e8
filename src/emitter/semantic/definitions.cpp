// The names defined and declared at the top level, from a read form or
// straight from the text. The text scan follows the reader's rules for
// where forms and tokens begin and end, and for which tokens are symbols,
// where it looks at tokens; it gives up (returns nullptr) at much that the
// reader refuses, and needs to notice no more than that: inside a form it
// skips, only brackets, strings and comments matter, since in a text the
// reader reads whole nothing else can hold or end one.
#include "emitter/semantic/definitions.hpp"

#include <array>
#include <cstring>
#include <span>

#include "reader/reader.hpp"

namespace pellux::semantic {

namespace {

// The parameters of a defn as the translation takes them: past its name, a
// doc string is skipped when more follows, and then a vector is expected.
int defnArity(std::span<const CljVal> items) {
  if (items.size() < 3) return -1;
  std::span<const CljVal> rest = items.subspan(2);
  if (rest[0].kind == ckString && rest.size() > 1) rest = rest.subspan(1);
  return rest[0].kind == ckVector ? static_cast<int>(rest[0].items().size()) : -1;
}

void addDefinitions(const CljVal& form, std::size_t formOffset, DefinitionSink& sink) {
  const std::string_view head = headName(form);
  const auto items = form.items();
  if (head == "do") {
    for (const CljVal& item : items.subspan(1)) addDefinitions(item, formOffset, sink);
  } else if (head == "declare") {
    for (const CljVal& item : items.subspan(1)) {
      if (item.kind == ckSymbol) sink.found({item.symName(), Definition::Kind::declare, false, -1, formOffset});
    }
  } else if ((head == "def" || head == "defn") && items.size() >= 2 && items[1].kind == ckSymbol) {
    if (head == "def") {
      sink.found({items[1].symName(), Definition::Kind::def, items.size() >= 3, -1, formOffset});
    } else {
      sink.found({items[1].symName(), Definition::Kind::defn, true, defnArity(items), formOffset});
    }
  }
}

}  // namespace

void formDefinitions(const CljVal& form, DefinitionSink& sink) {
  addDefinitions(form, form.offset == noOffset ? 0 : form.offset, sink);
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
      : begin_(text.data()), end_(text.data() + text.size()), at_(text.data()), sink_(sink) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto c = static_cast<char>(byte);
      symbolByte_[static_cast<std::size_t>(byte)] = isSymChar(static_cast<unsigned char>(byte));
      inSkip_[static_cast<std::size_t>(byte)] = c == '(' || c == '[' || c == ')' || c == ']' || c == '"' || c == ';';
    }
  }

  // Scans every top-level form, up to the end of the text or the first form
  // it gives up on.
  void run() {
    for (;;) {
      at_ = skipBlank(at_);
      if (at_ == end_) return;
      formOffset_ = static_cast<std::size_t>(at_ - begin_);
      const char* const past = *at_ == '(' ? topList(at_, 0) : skipForm(at_);
      if (past == nullptr) return;
      at_ = past;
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
        case '[':
          ++depth;
          ++at;
          break;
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
          if (item.isSymbol) {
            sink_.found({std::string_view(at, static_cast<std::size_t>(item.stop - at)), Definition::Kind::declare,
                         false, -1, formOffset_});
          }
          at = item.stop;
        }
        if (at == nullptr) return nullptr;
      }
    }
    if (name == "def" || name == "defn") {
      at = skipBlank(at);
      if (at < end_ && startsAtom(*at) && *at != ')' && *at != ']') {
        const char* const definedAt = at;
        const Token defined = token(at);
        if (defined.stop == nullptr) return nullptr;
        at = defined.stop;
        if (defined.isSymbol) {
          const std::string_view symbol(definedAt, static_cast<std::size_t>(defined.stop - definedAt));
          if (name == "def") {
            const char* const next = skipBlank(at);
            sink_.found({symbol, Definition::Kind::def, next < end_ && *next != ')', -1, formOffset_});
          } else {
            int arity = -1;
            at = skipDefnParams(at, arity);
            if (at == nullptr) return nullptr;
            sink_.found({symbol, Definition::Kind::defn, true, arity, formOffset_});
          }
        }
      }
    }
    return skipRest(at);
  }

  // Past a defn's optional doc string and its parameter vector, from just
  // past its name, with `arity` the vector's length; where no vector
  // follows, nothing is passed but blanks and the doc string.
  const char* skipDefnParams(const char* at, int& arity) {
    at = skipBlank(at);
    if (at < end_ && *at == '"') {
      const char* const pastDoc = skipString(at);
      if (pastDoc == nullptr) return nullptr;
      // A doc string that ends the form is the defn's only rest.
      const char* const next = skipBlank(pastDoc);
      if (next == end_ || *next == ')') return next;
      at = next;
    }
    if (at == end_ || *at != '[') return at;
    int count = 0;
    for (at = skipBlank(at + 1);; at = skipBlank(at)) {
      if (at == end_ || *at == ')') return nullptr;
      if (*at == ']') break;
      at = skipForm(at);
      if (at == nullptr) return nullptr;
      ++count;
    }
    arity = count;
    return at + 1;
  }

  const char* const begin_;
  const char* const end_;
  const char* at_;
  std::size_t formOffset_ = 0;  // where the top-level form being scanned starts
  DefinitionSink& sink_;
  std::array<bool, 256> symbolByte_{};
  std::array<bool, 256> inSkip_{};  // the bytes that matter inside a skipped form
};

}  // namespace

void scanDefinitions(std::string_view text, DefinitionSink& sink) { Scanner(text, sink).run(); }

}  // namespace pellux::semantic
