/*
 * Builds the values that carry text or elements, and supplies the slower half of the arena that
 * stores their data. The text and sequence constructors end in sizedValue, which picks between the
 * two size layouts that CljVal's readers tell apart by largeSize. The arena's inline allocate and
 * clear come here when the current block cannot serve a request or when there is more than that
 * block to release. Both halves rely on the current ordinary block being last in blocks_, with
 * used_ and capacity_ describing it.
 */
#include "types/types.hpp"

#include <algorithm>
#include <cstring>

#include "types/buffer.hpp"

namespace pellux {

namespace {

// A value pointing at `count` elements of `width` bytes at `data`, copied
// into the arena (with a size header only when the count does not fit the
// value).
CljVal sizedValue(CljKind kind, CljArena& arena, const void* data, std::size_t count, std::size_t width) {
  CljVal value;
  value.kind = kind;
  const std::size_t bytes = count * width;
  // The limit counts elements, not bytes. A count of exactly 0xFFFFFF already takes the block
  // form, because that number in the size field is the mark for it.
  if (count < largeSize) {
    value.size = static_cast<std::uint32_t>(count);
    // An empty value skips the arena: allocate passes a request of zero bytes to allocateSlowly,
    // which would start a new block for it.
    void* copy = bytes == 0 ? nullptr : arena.allocate(bytes);
    if (bytes != 0) std::memcpy(copy, data, bytes);
    value.dataPayload = copy;
  } else {
    auto* block = static_cast<CljSizedBlock*>(arena.allocate(sizeof(CljSizedBlock) + bytes));
    block->size = count;
    std::memcpy(block + 1, data, bytes);
    value.size = largeSize;
    value.largePayload = block;
  }
  return value;
}

CljVal textValue(CljKind kind, CljArena& arena, std::string_view text) {
  return sizedValue(kind, arena, text.data(), text.size(), 1);
}

template <typename Element>
CljVal sequenceValue(CljKind kind, CljArena& arena, std::span<const Element> elements) {
  // Copies only the element records; their payload pointers stay as they are, so whatever holds
  // the elements' own data must outlive the new value too.
  return sizedValue(kind, arena, elements.data(), elements.size(), sizeof(Element));
}

}  // namespace

void* CljArena::allocateSlowly(std::size_t bytes) {
  if (bytes > blockSize / 4) {
    // Large requests get a block of their own, so the current block's free
    // space is not wasted; the current block stays last and stays in use.
    std::unique_ptr<std::byte[]> block(new std::byte[bytes]);
    adviseLargePages(block.get(), bytes);
    void* result = block.get();
    blocks_.insert(capacity_ == 0 ? blocks_.end() : blocks_.end() - 1, std::move(block));
    return result;
  }
  // Ordinary blocks grow from 256 KiB to 512 KiB, 1 MiB and so on up to 16 MiB. A request that
  // gets here is at most 64 KiB, so it fits in any of them.
  const std::size_t size = capacity_ == 0 ? blockSize : std::min(2 * capacity_, largestBlockSize);
  blocks_.emplace_back(new std::byte[size]);
  adviseLargePages(blocks_.back().get(), size);
  used_ = bytes;
  capacity_ = size;
  return blocks_.back().get();
}

void CljArena::clearSlowly() {
  // Keep one ordinary block, the current one.
  std::unique_ptr<std::byte[]> keep;
  // With capacity_ at 0 there are only blocks made for single large requests, and all are freed.
  // Otherwise capacity_ is left alone, since it still describes the block kept.
  if (capacity_ != 0) keep = std::move(blocks_.back());
  blocks_.clear();
  if (keep) blocks_.push_back(std::move(keep));
  used_ = 0;
}

CljVal cljString(CljArena& arena, std::string_view text) { return textValue(ckString, arena, text); }
CljVal cljKeyword(CljArena& arena, std::string_view name) { return textValue(ckKeyword, arena, name); }
CljVal cljSymbol(CljArena& arena, std::string_view name) { return textValue(ckSymbol, arena, name); }

CljVal cljList(CljArena& arena, std::span<const CljVal> items) { return sequenceValue(ckList, arena, items); }

CljVal cljVector(CljArena& arena, std::span<const CljVal> items) { return sequenceValue(ckVector, arena, items); }

CljVal cljSet(CljArena& arena, std::span<const CljVal> items) { return sequenceValue(ckSet, arena, items); }

CljVal cljMap(CljArena& arena, std::span<const CljPair> pairs) { return sequenceValue(ckMap, arena, pairs); }

CljVal cljTextValue(CljKind kind, CljArena& arena, std::string_view text) { return textValue(kind, arena, text); }

CljVal copyLargeText(CljKind kind, CljArena& arena, std::string_view text) { return textValue(kind, arena, text); }

std::string_view kindName(CljKind kind) {
  switch (kind) {
    case ckNil: return "ckNil";
    case ckBool: return "ckBool";
    case ckInt: return "ckInt";
    case ckFloat: return "ckFloat";
    case ckString: return "ckString";
    case ckKeyword: return "ckKeyword";
    case ckSymbol: return "ckSymbol";
    case ckList: return "ckList";
    case ckVector: return "ckVector";
    case ckMap: return "ckMap";
    case ckSet: return "ckSet";
    case ckChar: return "ckChar";
    case ckBigInt: return "ckBigInt";
    case ckRatio: return "ckRatio";
    case ckBigDec: return "ckBigDec";
    case ckRegex: return "ckRegex";
  }
  // Reached only when the kind holds a number that no enumerator has.
  return "ckUnknown";
}

}  // namespace pellux
