# Part of pellux_runtime.nim (joined to it by `include`): Clojure's hash
# functions (clojure.lang.Murmur3 and the Java hashCode methods that hasheq
# falls back on), over 32-bit words. Maps and sets are laid out by these
# values, so they decide the order in which a map prints.

proc rtRotl(x: uint32, r: int): uint32 {.inline.} = (x shl r) or (x shr (32 - r))

proc rtMixK1(k: uint32): uint32 {.inline.} =
  rtRotl(k * 0xcc9e2d51'u32, 15) * 0x1b873593'u32

proc rtMixH1(h, k: uint32): uint32 {.inline.} =
  rtRotl(h xor k, 13) * 5 + 0xe6546b64'u32

proc rtFmix(h: uint32, length: uint32): uint32 {.inline.} =
  var h1 = h xor length
  h1 = h1 xor (h1 shr 16)
  h1 = h1 * 0x85ebca6b'u32
  h1 = h1 xor (h1 shr 13)
  h1 = h1 * 0xc2b2ae35'u32
  h1 xor (h1 shr 16)

proc rtHashInt(x: uint32): uint32 =
  if x == 0: 0'u32 else: rtFmix(rtMixH1(0, rtMixK1(x)), 4)

proc rtHashLong(x: int64): uint32 {.inline.} =
  if x == 0: return 0
  let u = cast[uint64](x)
  let h1 = rtMixH1(rtMixH1(0, rtMixK1(uint32(u and 0xFFFF_FFFF'u64))), rtMixK1(uint32(u shr 32)))
  rtFmix(h1, 8)

# Murmur3.hashUnencodedChars: the UTF-16 units two at a time.
proc rtHashUnits(units: openArray[uint16]): uint32 =
  var h1 = 0'u32
  var k = 1
  while k < units.len:
    h1 = rtMixH1(h1, rtMixK1(uint32(units[k - 1]) or (uint32(units[k]) shl 16)))
    k += 2
  if (units.len and 1) == 1:
    h1 = h1 xor rtMixK1(uint32(units[^1]))
  rtFmix(h1, uint32(2 * units.len))

proc rtMixCollHash(hash: uint32, count: int): uint32 =
  rtFmix(rtMixH1(0, rtMixK1(hash)), uint32(count))

# Util.hashCombine, whose `seed >> 2` shifts in the sign.
proc rtHashCombine(seed, hash: uint32): uint32 =
  let sar = (seed shr 2) or (if (seed and 0x8000_0000'u32) != 0: 0xC000_0000'u32 else: 0'u32)
  seed xor (hash + 0x9e3779b9'u32 + (seed shl 6) + sar)

# String.hashCode over the UTF-16 units, once per string.
proc rtJavaStringHash(r: RtStrRef): uint32 =
  if r.hashed: return r.hash
  if r.layout == rtlUnknown: rtLayOut(r)
  var h = 0'u32
  if r.layout == rtlAscii:
    for ch in r.s: h = h * 31 + uint32(ord(ch))
  else:
    for u in r.units: h = h * 31 + uint32(u)
  r.hash = h
  r.hashed = true
  h

proc rtJavaTextHash(s: string): uint32 =
  var units: seq[uint16]
  units.rtAddUnits(s)
  for u in units: result = result * 31 + uint32(u)

# Symbol.hasheq, and a keyword's, which is its symbol's plus 0x9e3779b9.
proc rtNameHash(n: RtNameRef, keyword: bool): uint32 =
  if not n.hashed:
    var units: seq[uint16]
    units.rtAddUnits(rtLocalName(n))
    let nsHash = (if n.slash < 0: 0'u32 else: rtJavaTextHash(rtNsOf(n)))
    n.hash = rtHashCombine(rtHashUnits(units), nsHash)
    n.hashed = true
  if keyword: n.hash + 0x9e3779b9'u32 else: n.hash

# Double.hashCode, but -0.0 hashes as 0.0 does, as Numbers.hasheq has it.
proc rtDoubleHash(f: float64): uint32 =
  if f == 0.0: return 0
  let bits = (if f != f: 0x7FF8_0000_0000_0000'u64 else: cast[uint64](f))
  uint32((bits xor (bits shr 32)) and 0xFFFF_FFFF'u64)
