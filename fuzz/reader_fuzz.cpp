// The reader alone, against arbitrary bytes.
//
// Properties:
//  - readAll either returns forms or throws ReaderError or ValueError, with a
//    message from the reader's fixed list; nothing else ever escapes;
//  - a position inside a message is the error's own offset, and for an empty
//    token it names a byte that cannot start a form;
//  - the result agrees with a second, deliberately naive reader written here
//    straight from the source-text rules (forms, payloads, error, offset);
//  - reading the same text twice gives the same result.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "reader/reader.hpp"
#include "support.hpp"
#include "text/printer.hpp"

using namespace pellux;

namespace {

// ---- The naive reader --------------------------------------------------------

struct RefVal {
  // The default kind doubles as the result for the token "nil": readAtom returns the fresh value
  // untouched.
  CljKind kind = ckNil;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0;
  bool exactReal = true;  // false for tokens too long for the nearest-double promise
  // Shared by strings (escapes already resolved), keywords (without the colon) and symbols.
  std::string text;
  std::vector<RefVal> items;
};

// Thrown by RefReader::fail. valueError separates the integer range error from the errors expected
// as ReaderError.
struct RefError {
  bool valueError;
  std::string message;
  std::size_t offset;
};

// The colon is not in this set, so it ends a symbol: "a:b" reads as the symbol a and then the
// keyword :b.
bool refSymChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#%&'*+-./<=>?_").find(static_cast<char>(c)) != std::string_view::npos;
}
bool refSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool refDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// One cursor, c_, moves forward over the text, and each read method leaves it just past what it
// consumed. The text is held as a view and must outlive the reader. After a failure depth_ is not
// unwound, so a reader that has thrown is not to be used again.
class RefReader {
 public:
  explicit RefReader(std::string_view text) : t_(text) {}

  // All or nothing: an error leaves by exception, and the forms read before it are lost with the
  // local vector.
  std::vector<RefVal> readAll() {
    std::vector<RefVal> forms;
    for (;;) {
      skip();
      if (c_ >= t_.size()) return forms;
      forms.push_back(readForm());
    }
  }

 private:
  [[noreturn]] void fail(std::string message, std::size_t offset, bool valueError = false) {
    throw RefError{valueError, std::move(message), offset};
  }

  // The cast keeps bytes from 0x80 up positive in the range comparisons. The caller must have
  // checked i against the size.
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(t_[i]); }

  // A comment stops at its line feed without consuming it; the next round takes that byte as white
  // space. A carriage return alone does not end a comment.
  void skip() {
    while (c_ < t_.size()) {
      if (refSpace(at(c_))) {
        ++c_;
      } else if (at(c_) == ';') {
        while (c_ < t_.size() && at(c_) != '\n') ++c_;
      } else {
        return;
      }
    }
  }

  // Counts lists, vectors and quotes alike, and so bounds the recursion of readForm. It must run
  // before the opener is consumed, since c_ is the position reported. The 1000th open level passes
  // and the 1001st fails.
  void enter() {
    if (++depth_ > 1000) fail("Nesting too deep: more than 1000 levels at position " + std::to_string(c_), c_);
  }

  RefVal readForm() {
    skip();
    if (c_ >= t_.size()) fail("Unexpected end of input", c_);
    RefVal v;
    switch (at(c_)) {
      case '(':
        enter();
        v = readSeq(')', ckList, "Unterminated list");
        --depth_;
        return v;
      case '[':
        enter();
        v = readSeq(']', ckVector, "Unterminated vector");
        --depth_;
        return v;
      case '"': return readString();
      // The shorthand becomes a two-item list, so 'a gives the same value as (quote a). When
      // nothing follows, the error points at the apostrophe and not at the end of the text: "(a '"
      // fails at offset 3. With two apostrophes in a row, the inner one is reported.
      case '\'': {
        enter();
        const std::size_t quote = c_++;
        skip();
        if (c_ >= t_.size()) fail("Unexpected end of input", quote);
        v.kind = ckList;
        RefVal head;
        head.kind = ckSymbol;
        head.text = "quote";
        v.items.push_back(head);
        v.items.push_back(readForm());
        --depth_;
        return v;
      }
      // A stray closer also lands here and becomes an empty token: "(]" fails at position 1,
      // because readSeq looks only for its own closer.
      default: return readAtom();
    }
  }

  // An unterminated sequence is reported at its opener, and the innermost open one fails first:
  // "((a" gives offset 1.
  RefVal readSeq(char closer, CljKind kind, const char* unterminated) {
    const std::size_t opener = c_++;
    RefVal v;
    v.kind = kind;
    for (;;) {
      skip();
      if (c_ >= t_.size()) fail(unterminated, opener);
      if (t_[c_] == closer) {
        ++c_;
        return v;
      }
      v.items.push_back(readForm());
    }
  }

  // An unknown escape stands for the escaped byte itself, so \q gives q, and an escaped double
  // quote does not close the string. A backslash as the last byte has nothing to escape; it is
  // taken as plain text and the string is then unterminated.
  RefVal readString() {
    const std::size_t opener = c_++;
    RefVal v;
    v.kind = ckString;
    while (c_ < t_.size() && t_[c_] != '"') {
      if (t_[c_] == '\\' && c_ + 1 < t_.size()) {
        ++c_;
        const char e = t_[c_];
        v.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        v.text += t_[c_];
      }
      ++c_;
    }
    if (c_ >= t_.size()) fail("Unterminated string", opener);
    ++c_;
    return v;
  }

  RefVal readAtom() {
    const std::size_t start = c_;
    const unsigned char b = at(c_);
    const bool sign = b == '-' || b == '+';
    // A sign starts a number here only when a digit follows. This scan stops at the first byte
    // that cannot continue the number: "12abc" gives 12 and abc, and "1.2.3" gives 1.2 and then
    // .3, which the other scan picks up.
    if ((sign && c_ + 1 < t_.size() && refDigit(at(c_ + 1))) || refDigit(b)) {
      if (sign) ++c_;
      while (c_ < t_.size() && refDigit(at(c_))) ++c_;
      if (c_ < t_.size() && t_[c_] == '.') {
        ++c_;
        while (c_ < t_.size() && refDigit(at(c_))) ++c_;
      }
    } else {
      // The colon has to be stepped over by hand because refSymChar rejects it; otherwise a
      // keyword would come out as an empty token.
      if (sign || b == ':') ++c_;
      while (c_ < t_.size() && refSymChar(at(c_))) ++c_;
    }
    const std::string token(t_.substr(start, c_ - start));
    if (token.empty()) fail("Empty token at position " + std::to_string(start), start);
    RefVal v;
    if (token == "nil") return v;
    if (token == "true" || token == "false") {
      v.kind = ckBool;
      v.boolean = token == "true";
      return v;
    }
    // A colon with no name after it is still a keyword, with an empty name.
    if (token[0] == ':') {
      v.kind = ckKeyword;
      v.text = token.substr(1);
      return v;
    }
    std::string body = token;
    bool negative = false;
    if (body[0] == '-' || body[0] == '+') {
      negative = body[0] == '-';
      body.erase(0, 1);
    }
    // The token is classified by its bytes, whichever scan produced it. Thus "+.5" is a float
    // though it was scanned as a symbol, while "-" (empty body), "--5" and ".." (two points) stay
    // symbols.
    std::size_t points = 0;
    bool numeric = !body.empty();
    for (char ch : body) {
      if (ch == '.') {
        ++points;
      } else if (!refDigit(static_cast<unsigned char>(ch))) {
        numeric = false;
      }
    }
    if (!numeric || points > 1) {
      v.kind = ckSymbol;
      v.text = token;
      return v;
    }
    if (points == 0) {
      // Compare against the limit digit by digit in unsigned arithmetic.
      unsigned __int128 magnitude = 0;
      // Stopping once the limit is passed keeps the product small: the value multiplied is at most
      // 2^63, so a digit string of any length cannot overflow 128 bits.
      for (char ch : body) {
        magnitude = magnitude * 10 + static_cast<unsigned>(ch - '0');
        if (magnitude > (static_cast<unsigned __int128>(1) << 63)) break;
      }
      // The negative side reaches one further: -9223372036854775808 is accepted, while
      // 9223372036854775808 is a range error.
      const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 63) - (negative ? 0 : 1);
      if (magnitude > limit) fail("Parsed integer outside of valid range", start, true);
      v.kind = ckInt;
      // Negated in 128 bits because a magnitude of 2^63 does not fit in int64_t before the sign is
      // applied.
      v.integer = negative ? static_cast<std::int64_t>(-static_cast<__int128>(magnitude))
                           : static_cast<std::int64_t>(magnitude);
      return v;
    }
    v.kind = ckFloat;
    // strtod is correctly rounded; "." and "-." alone mean zero.
    const bool anyDigit = body.find_first_of("0123456789") != std::string::npos;
    const double magnitude = anyDigit ? std::strtod(body.c_str(), nullptr) : 0.0;
    // The sign is applied to the double, so "-0.0" and "-." keep a negative zero.
    v.real = negative ? -magnitude : magnitude;
    // The length counts the sign and the point. Beyond it, compare checks the sign and rules out
    // NaN, but not the value.
    v.exactReal = token.size() <= 30;
    return v;
  }

  std::string_view t_;
  std::size_t c_ = 0;
  int depth_ = 0;
};

// ---- Comparison --------------------------------------------------------------

std::string describe(const RefVal& v) {
  std::string s = std::string(kindName(v.kind)) + " ";
  switch (v.kind) {
    case ckBool: return s + (v.boolean ? "true" : "false");
    case ckInt: return s + std::to_string(v.integer);
    case ckFloat: return s + test_support::floatText(v.real);
    case ckString:
    case ckKeyword:
    case ckSymbol: return s + v.text;
    case ckList:
    case ckVector: return s + "of " + std::to_string(v.items.size());
    default: return s;
  }
}

std::string mismatch(const CljVal& got, const RefVal& want) {
  return "got " + std::string(kindName(got.kind)) + " " + printValue(got) + ", want " + describe(want);
}

// The detail text is built only when a check fails: printing every node on
// the way down would make deep trees quadratic.
#define SAME(cond) FUZZ_REQUIRE(cond, mismatch(got, want))

// Walks both trees in step. The kinds are compared first because the accessors below depend on
// them. The parameters must keep the names got and want, which SAME uses. The depth of the
// recursion is bounded by the nesting limit of the naive reader.
void compare(const CljVal& got, const RefVal& want, std::string_view text) {
  SAME(got.kind == want.kind);
  // The value records where it starts; that byte must be able to start it.
  SAME(got.offset < text.size());
  const char first = text[got.offset];
  switch (got.kind) {
    case ckBool: SAME(got.boolVal() == want.boolean); break;
    case ckInt: SAME(got.intVal() == want.integer); break;
    case ckFloat:
      if (want.exactReal) {
        // Compares the bits, since == would accept 0.0 for -0.0.
        SAME(std::memcmp(&got.floatPayload, &want.real, sizeof(double)) == 0);
      } else {
        SAME(std::signbit(got.floatVal()) == std::signbit(want.real));
        SAME(!std::isnan(got.floatVal()));
      }
      break;
    case ckString:
      SAME(first == '"');
      SAME(got.strVal() == want.text);
      break;
    case ckKeyword:
      SAME(first == ':');
      SAME(got.kwName() == want.text);
      break;
    // The first byte is not checked here: a quote shorthand makes a "quote" symbol that has no
    // text of its own in the source.
    case ckSymbol: SAME(got.symName() == want.text); break;
    case ckList:
    case ckVector: {
      // A quote shorthand starts a list at its apostrophe.
      SAME(got.kind == ckVector ? first == '[' : first == '(' || first == '\'');
      const auto items = got.items();
      // Must come before the loop, which indexes both sequences by the length of one.
      SAME(items.size() == want.items.size());
      for (std::size_t i = 0; i < items.size(); ++i) compare(items[i], want.items[i], text);
      break;
    }
    default: break;
  }
}

#undef SAME

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A message from the reader's list; the positions it embeds are the offset.
void checkMessage(const PelluxError& error, bool isValueError, std::string_view text) {
  // Checks a message against the text alone, without the naive reader's result. The offset may
  // equal the text size here; the empty token case below is stricter, as it looks at the byte.
  const std::string_view message = error.what();
  const std::string detail(message);
  FUZZ_REQUIRE(error.hasOffset() && error.offset() <= text.size(), detail);
  if (isValueError) {
    FUZZ_REQUIRE(message == "Parsed integer outside of valid range", detail);
    return;
  }
  const std::string position = std::to_string(error.offset());
  if (startsWith(message, "Empty token at position ")) {
    FUZZ_REQUIRE(message == "Empty token at position " + position, detail);
    // Only a byte of the "every other byte" class makes an empty token.
    FUZZ_REQUIRE(error.offset() < text.size(), detail);
    const unsigned char byte = static_cast<unsigned char>(text[error.offset()]);
    // A comma, a closing bracket or a brace passes this test. The listed bytes are those that
    // readForm, readAtom or skip handle specially.
    FUZZ_REQUIRE(!refSymChar(byte) && !refSpace(byte) &&
                     std::string_view("([\"';:").find(static_cast<char>(byte)) == std::string_view::npos,
                 detail);
    return;
  }
  if (startsWith(message, "Nesting too deep: ")) {
    FUZZ_REQUIRE(message == "Nesting too deep: more than 1000 levels at position " + position, detail);
    return;
  }
  FUZZ_REQUIRE(message == "Unexpected end of input" || message == "Unterminated list" ||
                   message == "Unterminated vector" || message == "Unterminated string",
               detail);
}

// What one read produced, in a form that two reads can be compared by.
struct Outcome {
  // This field also tells readOnce, after the try block, whether the read failed.
  std::string kind;  // "" for success
  std::string message;
  std::uint64_t offset = 0;
  std::string printed;
};

// A null expectedError means that the naive reader succeeded, and only then is expected compared.
// Success is checked against it inside the try block, failure after it, so a disagreement shows up
// in both directions.
Outcome readOnce(std::string_view text, const std::vector<RefVal>* expected, const RefError* expectedError) {
  Outcome outcome;
  try {
    const ReadResult result = readAll(text);
    FUZZ_REQUIRE(expectedError == nullptr, "read succeeded, naive reader failed: " + expectedError->message);
    FUZZ_REQUIRE(result.forms.size() == expected->size(), "form count");
    for (std::size_t i = 0; i < result.forms.size(); ++i) {
      compare(result.forms[i], (*expected)[i], text);
      outcome.printed += printValue(result.forms[i]);
      outcome.printed += '\n';
    }
  } catch (const ReaderError& error) {
    checkMessage(error, false, text);
    outcome = {"ReaderError", error.what(), error.offset(), {}};
  } catch (const ValueError& error) {
    checkMessage(error, true, text);
    outcome = {"ValueError", error.what(), error.offset(), {}};
  } catch (const std::exception& error) {
    // Reached by whatever the two handlers above did not take, such as a std::out_of_range from
    // the reader.
    FUZZ_REQUIRE(false, std::string("unexpected exception: ") + error.what());
  } catch (...) {
    FUZZ_REQUIRE(false, "unexpected non-standard exception");
  }
  if (!outcome.kind.empty()) {
    const std::string detail = outcome.kind + ": " + outcome.message + " at " + std::to_string(outcome.offset);
    FUZZ_REQUIRE(expectedError != nullptr, "naive reader succeeded; " + detail);
    FUZZ_REQUIRE(outcome.kind == (expectedError->valueError ? "ValueError" : "ReaderError"), detail);
    FUZZ_REQUIRE(outcome.message == expectedError->message, detail + "; naive: " + expectedError->message);
    FUZZ_REQUIRE(outcome.offset == expectedError->offset,
                 detail + "; naive offset " + std::to_string(expectedError->offset));
  }
  return outcome;
}

}  // namespace

// The naive reader runs once and fixes the expectation; the real reader then runs twice against
// it, and the two outcomes are compared with each other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Stays empty when the naive reader throws, since the assignment never happens.
  std::vector<RefVal> expected;
  RefError expectedError{};
  bool failed = false;
  try {
    expected = RefReader(text).readAll();
  } catch (const RefError& error) {
    expectedError = error;
    failed = true;
  }
  const Outcome first = readOnce(text, &expected, failed ? &expectedError : nullptr);
  const Outcome second = readOnce(text, &expected, failed ? &expectedError : nullptr);
  // The printed text adds something for long float tokens: each read is held only to their sign,
  // so a value that changed between reads would show up here.
  FUZZ_REQUIRE(first.kind == second.kind && first.message == second.message && first.offset == second.offset &&
                   first.printed == second.printed,
               "two reads of the same text differ");
  return 0;
}
