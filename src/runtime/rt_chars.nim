# Part of pellux_runtime.nim (joined to it by `include`): characters as Java
# sees them: the properties of code points (from tables
# taken from the JVM itself), case mappings, and stepping through the UTF-8
# text that the runtime keeps strings in.
#
# A malformed byte stands for itself as a code point, so that every byte
# string decodes and steps forward.

# Needs rt_unicode_tables (included before it).

# ---------------------------------------------------------------- UTF-8

proc rtU8Len(b0: int): int {.inline.} =
  if b0 < 0xC0: 1
  elif b0 < 0xE0: 2
  elif b0 < 0xF0: 3
  elif b0 < 0xF8: 4
  else: 1

# The code point at byte offset i and the offset just past it.
proc rtU8At*(s: string, i: int, next: var int): int32 =
  let b0 = ord(s[i])
  if b0 < 0x80:
    next = i + 1
    return int32(b0)
  let n = rtU8Len(b0)
  if n == 1 or i + n > s.len:
    next = i + 1
    return int32(b0)
  var cp = b0 and (0x7F shr n)
  for j in 1 ..< n:
    let b = ord(s[i + j])
    if (b and 0xC0) != 0x80:
      next = i + 1
      return int32(b0)
    cp = (cp shl 6) or (b and 0x3F)
  next = i + n
  int32(cp)

# The offset where the code point that ends at byte offset i begins.
proc rtU8Prev*(s: string, i: int): int =
  var j = i - 1
  var steps = 0
  while j > 0 and steps < 3 and (ord(s[j]) and 0xC0) == 0x80:
    dec j
    inc steps
  var next = 0
  discard rtU8At(s, j, next)
  if next == i: j else: i - 1

proc rtU8Before*(s: string, i: int): int32 =
  var next = 0
  rtU8At(s, rtU8Prev(s, i), next)

proc rtU8Add*(buf: var string, cp: int32) =
  let c = int(cp)
  if c < 0x80: buf.add char(c)
  elif c < 0x800:
    buf.add char(0xC0 or (c shr 6))
    buf.add char(0x80 or (c and 0x3F))
  elif c < 0x10000:
    buf.add char(0xE0 or (c shr 12))
    buf.add char(0x80 or ((c shr 6) and 0x3F))
    buf.add char(0x80 or (c and 0x3F))
  else:
    buf.add char(0xF0 or (c shr 18))
    buf.add char(0x80 or ((c shr 12) and 0x3F))
    buf.add char(0x80 or ((c shr 6) and 0x3F))
    buf.add char(0x80 or (c and 0x3F))

proc rtU8Decode*(s: string): seq[int32] =
  var i = 0
  while i < s.len:
    var next = 0
    result.add rtU8At(s, i, next)
    i = next

# ---------------------------------------------------------------- properties

const
  rtCatUnassigned* = 0
  rtCatUpper* = 1
  rtCatLower* = 2
  rtCatTitle* = 3
  rtCatModifierLetter* = 4
  rtCatOtherLetter* = 5
  rtCatNonSpacingMark* = 6
  rtCatDecimalDigit* = 9
  rtCatSpaceSeparator* = 12
  rtCatLineSeparator* = 13
  rtCatParagraphSeparator* = 14
  rtCatControl* = 15

  rtPropUpper = 32
  rtPropLower = 64
  rtPropWhitespace = 128
  rtPropAlphabetic = 256
  rtPropIdeographic = 512
  rtPropTitle = 1024

proc rtCpRun(cp: int32): int =
  var lo = 0
  var hi = rtUniRunStart.high
  while lo < hi:
    let mid = (lo + hi + 1) div 2
    if rtUniRunStart[mid] <= cp: lo = mid else: hi = mid - 1
  lo

proc rtCpProps(cp: int32): int {.inline.} =
  if cp < 0 or cp > 0x10FFFF: 0 else: int(rtUniRunProps[rtCpRun(cp)])

## Character/getType.
proc rtCpType*(cp: int32): int = rtCpProps(cp) and 31

proc rtCpIsLetter*(cp: int32): bool =
  rtCpType(cp) in rtCatUpper .. rtCatOtherLetter

proc rtCpIsDigit*(cp: int32): bool =
  if cp < 128: cp >= int32('0') and cp <= int32('9')
  else: rtCpType(cp) == rtCatDecimalDigit

proc rtCpIsLetterOrDigit*(cp: int32): bool =
  let t = rtCpType(cp)
  t in rtCatUpper .. rtCatOtherLetter or t == rtCatDecimalDigit

proc rtCpIsUpper*(cp: int32): bool = (rtCpProps(cp) and rtPropUpper) != 0
proc rtCpIsLower*(cp: int32): bool = (rtCpProps(cp) and rtPropLower) != 0
proc rtCpIsTitle*(cp: int32): bool = (rtCpProps(cp) and rtPropTitle) != 0
proc rtCpIsWhitespace*(cp: int32): bool = (rtCpProps(cp) and rtPropWhitespace) != 0
proc rtCpIsAlphabetic*(cp: int32): bool = (rtCpProps(cp) and rtPropAlphabetic) != 0
proc rtCpIsIdeographic*(cp: int32): bool = (rtCpProps(cp) and rtPropIdeographic) != 0

proc rtCpIsSpaceChar*(cp: int32): bool =
  rtCpType(cp) in rtCatSpaceSeparator .. rtCatParagraphSeparator

proc rtCpIsISOControl*(cp: int32): bool =
  (cp >= 0 and cp <= 0x1F) or (cp >= 0x7F and cp <= 0x9F)

# Character/digit: the value of cp as a digit in radix, or -1. Decimal
# digits come in aligned runs of ten, so a digit's value is its distance
# from its run's start, modulo ten.
proc rtCpDigit*(cp: int32, radix: int): int =
  var v = -1
  if cp >= int32('0') and cp <= int32('9'): v = int(cp) - ord('0')
  elif cp >= int32('a') and cp <= int32('z'): v = int(cp) - ord('a') + 10
  elif cp >= int32('A') and cp <= int32('Z'): v = int(cp) - ord('A') + 10
  elif cp >= 0xFF21 and cp <= 0xFF3A: v = int(cp) - 0xFF21 + 10
  elif cp >= 0xFF41 and cp <= 0xFF5A: v = int(cp) - 0xFF41 + 10
  elif cp >= 128 and rtCpType(cp) == rtCatDecimalDigit:
    v = (int(cp) - int(rtUniRunStart[rtCpRun(cp)])) mod 10
  if v >= 0 and v < radix: v else: -1

proc rtCpMap(runs: openArray[int32], cp: int32): int32 =
  # Runs are sorted by their first code point; find the last that starts
  # at or before cp, then check cp is one of its members.
  var lo = 0
  var hi = runs.len div 4 - 1
  if hi < 0 or cp < runs[0]: return cp
  while lo < hi:
    let mid = (lo + hi + 1) div 2
    if runs[mid * 4] <= cp: lo = mid else: hi = mid - 1
  let first = runs[lo * 4]
  let count = runs[lo * 4 + 1]
  let step = runs[lo * 4 + 2]
  let d = cp - first
  if d mod step == 0 and d div step < count: cp + runs[lo * 4 + 3] else: cp

proc rtCpToUpper*(cp: int32): int32 =
  if cp < 128:
    (if cp >= int32('a') and cp <= int32('z'): cp - 32 else: cp)
  else: rtCpMap(rtUniUpper, cp)

proc rtCpToLower*(cp: int32): int32 =
  if cp < 128:
    (if cp >= int32('A') and cp <= int32('Z'): cp + 32 else: cp)
  else: rtCpMap(rtUniLower, cp)

proc rtSpecialUpper(cp: int32): int =
  var lo = 0
  var hi = rtUniSpecialUpper.high
  while lo <= hi:
    let mid = (lo + hi) div 2
    if rtUniSpecialUpper[mid][0] == cp: return mid
    if rtUniSpecialUpper[mid][0] < cp: lo = mid + 1 else: hi = mid - 1
  -1

proc rtIsCased(cp: int32): bool =
  rtCpIsUpper(cp) or rtCpIsLower(cp) or rtCpIsTitle(cp)

# String.toUpperCase: a few characters become several (ß is SS).
proc rtStrUpper*(s: string): string =
  result = newStringOfCap(s.len)
  var i = 0
  while i < s.len:
    var next = 0
    let cp = rtU8At(s, i, next)
    if cp < 128:
      result.add char(rtCpToUpper(cp))
    else:
      let k = rtSpecialUpper(cp)
      if k >= 0: result.add rtUniSpecialUpper[k][1]
      else: result.rtU8Add rtCpToUpper(cp)
    i = next

# String.toLowerCase, with its two context rules: capital I with dot above
# keeps the dot as a combining mark, and a capital sigma that ends a word
# becomes the final sigma.
proc rtStrLower*(s: string): string =
  result = newStringOfCap(s.len)
  var i = 0
  while i < s.len:
    var next = 0
    let cp = rtU8At(s, i, next)
    if cp < 128:
      result.add char(rtCpToLower(cp))
    elif cp == 0x130:
      result.add "i\xcc\x87"
    elif cp == 0x3A3:
      var before = false
      var j = i
      while j > 0:
        j = rtU8Prev(s, j)
        var n1 = 0
        let c = rtU8At(s, j, n1)
        if rtCpType(c) != rtCatNonSpacingMark:
          before = rtIsCased(c)
          break
      var after = false
      var k = next
      while k < s.len:
        var n2 = 0
        let c = rtU8At(s, k, n2)
        if rtCpType(c) != rtCatNonSpacingMark:
          after = rtIsCased(c)
          break
        k = n2
      result.rtU8Add(if before and not after: 0x3C2'i32 else: 0x3C3'i32)
    else:
      result.rtU8Add rtCpToLower(cp)
    i = next
