// The value model shared by every module: the parsed datum (`CljVal`), the
// storage that owns the data values point at (`CljArena`), the names of the
// kinds and the error kinds.
//
// A CljVal is a small plain record (16 bytes): its kind, the size of its text
// or sequence, the byte offset in the source where it starts, and one payload
// word. Texts and element sequences live in a CljArena (or, for text read
// unchanged, in the source itself), so a value costs no allocation of its own
// and copying a value shares its elements, which is how values are held by
// reference. Values never change after construction; whatever holds their
// data must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellux {

enum CljKind : std::uint8_t {
  ckNil,
  ckBool,
  ckInt,
  ckFloat,
  ckString,
  ckKeyword,
  ckSymbol,
  ckList,
  ckVector,
  ckMap,
  // Only the Clojure reader of `build` and `exec` makes the kinds below.
  ckSet,     // items: the elements in source order
  ckChar,    // charVal: a Unicode code point
  ckBigInt,  // numberText: the decimal digits, "-" before them when negative
  ckRatio,   // numberText: "NUM/DEN" in lowest terms, DEN above 1
  ckBigDec,  // numberText: the decimal as Java's BigDecimal writes it, scale kept ("1.50", "1E+3")
  ckRegex,   // regexSource: the text between the quotes, escapes as written
};

// The offset of values that were not read from a source text, and of errors
// that concern no place in one.
inline constexpr std::uint32_t noOffset = 0xFFFFFFFFu;

struct CljPair;
struct CljVal;

// Texts and sequences of up to `largeSize - 1` bytes or elements keep their
// size in the value itself and point straight at their data; larger ones
// point at a block that starts with its size.
inline constexpr std::uint32_t largeSize = 0xFFFFFFu;

struct CljSizedBlock {
  std::uint64_t size;
  // followed by the data
  const void* data() const { return this + 1; }
};

struct CljVal {
  CljKind kind : 8 = ckNil;
  std::uint32_t size : 24 = 0;      // text bytes or element count, or largeSize
  std::uint32_t offset = noOffset;  // byte offset of the value's first byte in its source
  union {
    bool boolPayload;
    std::int64_t intPayload;
    double floatPayload;
    const void* dataPayload;  // the text or the elements
    const CljSizedBlock* largePayload;
  };

  CljVal() : intPayload(0) {}

  // Payload readers; each may be called only on a value of the kinds it names.
  bool boolVal() const { return boolPayload; }
  std::int64_t intVal() const { return intPayload; }
  double floatVal() const { return floatPayload; }
  std::string_view strVal() const { return text(); }                      // ckString
  std::string_view kwName() const { return text(); }                      // ckKeyword
  std::string_view symName() const { return text(); }                     // ckSymbol
  std::uint32_t charVal() const { return static_cast<std::uint32_t>(intPayload); }
  std::string_view numberText() const { return text(); }                 // ckBigInt, ckRatio, ckBigDec
  std::string_view regexSource() const { return text(); }                // ckRegex
  std::span<const CljVal> items() const { return sequence<CljVal>(); }    // ckList, ckVector, ckSet
  std::span<const CljPair> pairs() const { return sequence<CljPair>(); }  // ckMap

 private:
  std::string_view text() const {
    if (size != largeSize) return {static_cast<const char*>(dataPayload), size};
    return {static_cast<const char*>(largePayload->data()), largePayload->size};
  }
  template <typename Element>
  std::span<const Element> sequence() const {
    if (size != largeSize) return {static_cast<const Element*>(dataPayload), size};
    return {static_cast<const Element*>(largePayload->data()), largePayload->size};
  }
};

static_assert(sizeof(CljVal) == 16, "values are meant to stay two words");

struct CljPair {
  CljVal key;
  CljVal value;
};

// Bump allocator for the data of values. Memory is released all at once, when
// the arena is cleared or destroyed; addresses handed out never move.
class CljArena {
 public:
  CljArena() = default;
  CljArena(const CljArena&) = delete;
  CljArena& operator=(const CljArena&) = delete;
  CljArena(CljArena&&) noexcept = default;
  CljArena& operator=(CljArena&&) noexcept = default;

  // Uninitialised storage for `bytes` bytes, aligned for a CljVal.
  void* allocate(std::size_t bytes) {
    bytes = (bytes + alignof(CljVal) - 1) & ~(alignof(CljVal) - 1);
    if (bytes != 0 && bytes <= capacity_ - used_ && bytes <= blockSize / 4) {
      void* result = blocks_.back().get() + used_;
      used_ += bytes;
      return result;
    }
    return allocateSlowly(bytes);
  }
  // Frees everything but keeps the first block for reuse: a reader that
  // clears per form then allocates no more in the common case, and usually
  // has nothing but that block to let go of.
  void clear() {
    if (blocks_.size() == 1 && capacity_ != 0) {
      used_ = 0;
      return;
    }
    clearSlowly();
  }

 private:
  // Ordinary blocks start at this size and double up to the largest, so that
  // a large tree takes few blocks; requests above a quarter of the first size
  // get a block of their own.
  static constexpr std::size_t blockSize = 256 * 1024;
  static constexpr std::size_t largestBlockSize = 16 * 1024 * 1024;
  void* allocateSlowly(std::size_t bytes);
  void clearSlowly();

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

// Constructors. Texts and sequences are copied into the arena; the elements of
// a sequence are shared (they are 16-byte handles).
inline CljVal cljNil() { return CljVal{}; }

inline CljVal cljBool(bool value) {
  CljVal result;
  result.kind = ckBool;
  result.boolPayload = value;
  return result;
}

inline CljVal cljInt(std::int64_t value) {
  CljVal result;
  result.kind = ckInt;
  result.intPayload = value;
  return result;
}

inline CljVal cljFloat(double value) {
  CljVal result;
  result.kind = ckFloat;
  result.floatPayload = value;
  return result;
}

inline CljVal cljChar(std::uint32_t codePoint) {
  CljVal result;
  result.kind = ckChar;
  result.intPayload = codePoint;
  return result;
}

CljVal cljString(CljArena& arena, std::string_view text);
CljVal cljKeyword(CljArena& arena, std::string_view name);
CljVal cljSymbol(CljArena& arena, std::string_view name);
CljVal cljList(CljArena& arena, std::span<const CljVal> items);
CljVal cljVector(CljArena& arena, std::span<const CljVal> items);
CljVal cljSet(CljArena& arena, std::span<const CljVal> items);
// The entries in source order; the Clojure reader has checked that no key
// repeats.
CljVal cljMap(CljArena& arena, std::span<const CljPair> pairs);
// A number of the kinds ckBigInt, ckRatio and ckBigDec, or a ckRegex, from
// its text (see the kinds).
CljVal cljTextValue(CljKind kind, CljArena& arena, std::string_view text);

// Values whose text is `text` itself, not a copy, so `text` must outlive
// them: the reader uses them for names and strings that it takes from the
// source unchanged. (A text of 16 MiB or more is copied into the arena.)
CljVal copyLargeText(CljKind kind, CljArena& arena, std::string_view text);

inline CljVal viewText(CljKind kind, CljArena& arena, std::string_view text) {
  if (text.size() >= largeSize) return copyLargeText(kind, arena, text);
  CljVal value;
  value.kind = kind;
  value.size = static_cast<std::uint32_t>(text.size());
  value.dataPayload = text.data();
  return value;
}

inline CljVal viewString(CljArena& arena, std::string_view text) { return viewText(ckString, arena, text); }
inline CljVal viewKeyword(CljArena& arena, std::string_view name) { return viewText(ckKeyword, arena, name); }
inline CljVal viewSymbol(CljArena& arena, std::string_view name) { return viewText(ckSymbol, arena, name); }

// A copy of `value` that records where it starts in the source.
inline CljVal atOffset(CljVal value, std::uint32_t offset) {
  value.offset = offset;
  return value;
}

// The name of a kind, "ckList"; values print by text/printer.hpp.
std::string_view kindName(CljKind kind);

// Every failure of the system is one of these four kinds, with one message.
// `offset` is the source byte the failure concerns, when there is one;
// `sysErrno` is the operating system's error number behind an IOError.
class PelluxError : public std::runtime_error {
 public:
  PelluxError(const std::string& message, std::uint32_t offset = noOffset)
      : std::runtime_error(message), offset_(offset) {}
  virtual std::string_view kind() const = 0;
  bool hasOffset() const { return offset_ != noOffset; }
  std::uint32_t offset() const { return offset_; }

 private:
  std::uint32_t offset_;
};

class ReaderError : public PelluxError {
 public:
  using PelluxError::PelluxError;
  std::string_view kind() const override { return "ReaderError"; }
};

class ValueError : public PelluxError {
 public:
  using PelluxError::PelluxError;
  std::string_view kind() const override { return "ValueError"; }
};

class EmitterError : public PelluxError {
 public:
  using PelluxError::PelluxError;
  std::string_view kind() const override { return "EmitterError"; }
};

class IOError : public PelluxError {
 public:
  IOError(const std::string& message, int sysErrno = 0) : PelluxError(message), sysErrno_(sysErrno) {}
  std::string_view kind() const override { return "IOError"; }
  int sysErrno() const { return sysErrno_; }

 private:
  int sysErrno_;
};

}  // namespace pellux
