# Part of pellux_runtime.nim (joined to it by `include`): the text work of
# clojure.string and of java.lang.String's methods, on the UTF-8 text the
# runtime keeps, with Java's indices: positions and lengths count UTF-16
# units, so a character beyond U+FFFF counts two.

# Needs rt_host_errors and rt_chars (included before it).

proc rtUnitsOf(cp: int32): int {.inline.} = (if cp > 0xFFFF: 2 else: 1)

## String.length: the UTF-16 units of s.
proc rtUnitLen*(s: string): int =
  for ch in s:
    let b = ord(ch)
    if b < 0x80 or b >= 0xC0: inc result
    if b >= 0xF0: inc result

## The UTF-16 index of byte offset b (a character boundary).
proc rtByteToUnit*(s: string, b: int): int =
  var i = 0
  while i < b:
    var next = 0
    result += rtUnitsOf(rtU8At(s, i, next))
    i = next

## The byte offset of UTF-16 index u (0 <= u <= length), and whether u falls
## between the two halves of a pair (the offset is then that character's).
proc rtUnitToByte*(s: string, u: int, split: var bool): int =
  var units = 0
  var i = 0
  split = false
  while i < s.len and units < u:
    var next = 0
    let w = rtUnitsOf(rtU8At(s, i, next))
    if units + w > u:
      split = true
      return i
    units += w
    i = next
  i

proc rtStringIndexError(a, b, n: int) {.noreturn.} =
  rtHostThrow("StringIndexOutOfBoundsException",
              "begin " & $a & ", end " & $b & ", length " & $n)

## String.substring(a, b) (subs): units a up to b. Half of a pair cut off
## becomes '?', as Java writes a lone surrogate out.
proc rtJavaSubstring*(s: string, a, b: int): string =
  let n = rtUnitLen(s)
  if a < 0 or b > n or a > b: rtStringIndexError(a, b, n)
  var splitA, splitB = false
  let i = rtUnitToByte(s, a, splitA)
  let j = rtUnitToByte(s, b, splitB)
  if splitA:
    var next = 0
    discard rtU8At(s, i, next)
    if splitB and j == i: return "?"
    result.add '?'
    result.add s[next ..< j]
  else:
    result.add s[i ..< j]
  if splitB: result.add '?'

## String.charAt: the UTF-16 unit at index k.
proc rtJavaCharAt*(s: string, k: int): int32 =
  if k >= 0:
    var units = 0
    var i = 0
    while i < s.len:
      var next = 0
      let cp = rtU8At(s, i, next)
      if cp > 0xFFFF:
        if units == k: return int32(0xD800 + ((cp - 0x10000) shr 10))
        if units + 1 == k: return int32(0xDC00 + ((cp - 0x10000) and 0x3FF))
        units += 2
      else:
        if units == k: return cp
        inc units
      i = next
  rtHostThrow("StringIndexOutOfBoundsException", "String index out of range: " & $k)

proc rtBytesAt(s, sub: string, i: int): bool {.inline.} =
  if i + sub.len > s.len: return false
  for k in 0 ..< sub.len:
    if s[i + k] != sub[k]: return false
  true

## String.indexOf(sub, from): the UTF-16 index of the first sub at or after
## unit `from`, or -1.
proc rtJavaIndexOf*(s, sub: string, fromUnit = 0): int =
  var split = false
  let n = rtUnitLen(s)
  let start = max(fromUnit, 0)
  if start > n: return (if sub.len == 0: n else: -1)
  var i = rtUnitToByte(s, start, split)
  if split:
    var next = 0
    discard rtU8At(s, i, next)
    i = next
  var units = rtByteToUnit(s, i)
  while i <= s.len:
    if rtBytesAt(s, sub, i): return units
    if i == s.len: break
    var next = 0
    units += rtUnitsOf(rtU8At(s, i, next))
    i = next
  -1

## String.lastIndexOf(sub, from): the last sub starting at or before unit
## `from`, or -1.
proc rtJavaLastIndexOf*(s, sub: string, fromUnit = high(int)): int =
  if fromUnit < 0: return -1
  result = -1
  var i = 0
  var units = 0
  while i <= s.len and units <= fromUnit:
    if rtBytesAt(s, sub, i): result = units
    if i == s.len: break
    var next = 0
    units += rtUnitsOf(rtU8At(s, i, next))
    i = next

proc rtFirstKept(s: string, keep: proc (cp: int32): bool {.nimcall.}): int =
  var i = 0
  while i < s.len:
    var next = 0
    if keep(rtU8At(s, i, next)): return i
    i = next
  s.len

proc rtLastKeptEnd(s: string, keep: proc (cp: int32): bool {.nimcall.}): int =
  var j = s.len
  while j > 0:
    let p = rtU8Prev(s, j)
    var next = 0
    if keep(rtU8At(s, p, next)): return j
    j = p
  0

proc rtNotWhitespace(cp: int32): bool = not rtCpIsWhitespace(cp)
proc rtAboveSpace(cp: int32): bool = cp > 0x20

## clojure.string/trim (and String.strip): Character.isWhitespace at both ends.
proc rtTrimWhitespace*(s: string, left, right: bool): string =
  let a = (if left: rtFirstKept(s, rtNotWhitespace) else: 0)
  if a == s.len: return ""
  let b = (if right: rtLastKeptEnd(s, rtNotWhitespace) else: s.len)
  s[a ..< b]

## String.trim: every character up to ' ', and only those.
proc rtJavaTrim*(s: string): string =
  let a = rtFirstKept(s, rtAboveSpace)
  if a == s.len: return ""
  s[a ..< rtLastKeptEnd(s, rtAboveSpace)]

## clojure.string/trim-newline: every \n and \r at the end.
proc rtTrimNewline*(s: string): string =
  var j = s.len
  while j > 0 and s[j - 1] in {'\n', '\r'}: dec j
  s[0 ..< j]

## clojure.string/blank? of a string.
proc rtIsBlankText*(s: string): bool = rtFirstKept(s, rtNotWhitespace) == s.len

## clojure.string/capitalize: the first UTF-16 unit upper-cased, the rest
## lower-cased (so a first character beyond U+FFFF, whose first unit is half
## a pair, is left as it is).
proc rtCapitalize*(s: string): string =
  if s.len == 0: return ""
  var next = 0
  let cp = rtU8At(s, 0, next)
  if next == s.len: return rtStrUpper(s)
  (if cp > 0xFFFF: s[0 ..< next] else: rtStrUpper(s[0 ..< next])) & rtStrLower(s[next .. ^1])

## clojure.string/reverse (StringBuilder.reverse): characters in reverse
## order, a pair kept as one character.
proc rtReverseText*(s: string): string =
  result = newStringOfCap(s.len)
  var j = s.len
  while j > 0:
    let p = rtU8Prev(s, j)
    result.add s[p ..< j]
    j = p

## String.replace(target, replacement): every occurrence, left to right; an
## empty target stands between every two characters and at both ends.
proc rtReplaceText*(s, target, repl: string): string =
  if target.len == 0:
    result.add repl
    var i = 0
    while i < s.len:
      var next = 0
      discard rtU8At(s, i, next)
      result.add s[i ..< next]
      result.add repl
      i = next
    return
  var i = 0
  while i < s.len:
    if rtBytesAt(s, target, i):
      result.add repl
      i += target.len
    else:
      result.add s[i]
      inc i

proc rtJavaIndexOfBytes(s, sub: string): int =
  var i = 0
  while i + sub.len <= s.len:
    if rtBytesAt(s, sub, i): return i
    inc i
  -1

## clojure.string/replace-first with a string: the first occurrence only.
proc rtReplaceFirstText*(s, target, repl: string): string =
  let i = (if target.len == 0: 0 else: rtJavaIndexOfBytes(s, target))
  if i < 0: return s
  s[0 ..< i] & repl & s[i + target.len .. ^1]

## String.equalsIgnoreCase: character by character, equal when they are, or
## their upper cases are, or the lower cases of those.
proc rtEqualsIgnoreCase*(a, b: string): bool =
  if rtUnitLen(a) != rtUnitLen(b): return false
  var i = 0
  var j = 0
  while i < a.len and j < b.len:
    var ni, nj = 0
    let x = rtU8At(a, i, ni)
    let y = rtU8At(b, j, nj)
    if x != y:
      let ux = rtCpToUpper(x)
      let uy = rtCpToUpper(y)
      if ux != uy and rtCpToLower(ux) != rtCpToLower(uy): return false
    i = ni
    j = nj
  i == a.len and j == b.len
