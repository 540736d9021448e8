# Part of pellux_runtime.nim (joined to it by `include`): strings, which
# keep UTF-8 text and count and index in Java's UTF-16 units, and the text
# of keywords and symbols.

# Appends Java's UTF-16 units of a UTF-8 text: a code point above U+FFFF is
# two units, and a malformed byte stands for itself.
proc rtAddUnits(units: var seq[uint16], s: string) =
  var k = 0
  while k < s.len:
    let b0 = ord(s[k])
    var cp = b0
    var extra = 0
    if b0 >= 0xF0 and b0 < 0xF8: (cp = b0 and 0x07; extra = 3)
    elif b0 >= 0xE0 and b0 < 0xF0: (cp = b0 and 0x0F; extra = 2)
    elif b0 >= 0xC0 and b0 < 0xE0: (cp = b0 and 0x1F; extra = 1)
    if extra > 0 and k + extra <= s.high:
      var ok = true
      for j in 1 .. extra:
        if (ord(s[k + j]) and 0xC0) != 0x80: ok = false
      if ok:
        for j in 1 .. extra: cp = (cp shl 6) or (ord(s[k + j]) and 0x3F)
        k += extra + 1
        if cp > 0xFFFF:
          let v = cp - 0x10000
          units.add uint16(0xD800 + (v shr 10))
          units.add uint16(0xDC00 + (v and 0x3FF))
        else:
          units.add uint16(cp)
        continue
    units.add uint16(b0)
    inc k

# A character as UTF-8. A lone surrogate cannot be written: Java's encoder
# writes '?' for it, and so does this.
proc rtAddUtf8(buf: var string, unit: int32) =
  if unit >= 0xD800 and unit <= 0xDFFF: buf.add '?'
  else: buf.rtU8Add unit

proc rtStr*(s: string): RtVal = RtVal(kind: rtkString, str: RtStrRef(s: s))

proc rtLayOut(r: RtStrRef) =
  for ch in r.s:
    if ord(ch) >= 0x80:
      r.units.rtAddUnits(r.s)
      r.layout = rtlUnits
      return
  r.layout = rtlAscii

proc rtUnitCount(r: RtStrRef): int {.inline.} =
  if r.layout == rtlUnknown: rtLayOut(r)
  if r.layout == rtlAscii: r.s.len else: r.units.len

# The unit at index k (0 <= k < rtUnitCount).
proc rtUnitAt(r: RtStrRef, k: int): int32 {.inline.} =
  if r.layout == rtlUnknown: rtLayOut(r)
  if r.layout == rtlAscii: int32(ord(r.s[k])) else: int32(r.units[k])

# ---------------------------------------------------------------- names

# Where a keyword's or symbol's namespace ends: at the first '/', as
# Symbol.intern splits it, except that "/" alone is a name.
proc rtSlashOf(full: string): int =
  if full == "/": return -1
  for k, ch in full:
    if ch == '/': return k
  -1

proc rtNameRef(full: string): RtNameRef = RtNameRef(full: full, slash: rtSlashOf(full))

# A keyword from its text without the colon, "name" or "ns/name".
proc rtKeyword*(name: string): RtVal = RtVal(kind: rtkKeyword, name: rtNameRef(name))

# A symbol from its text, "name" or "ns/name".
proc rtSymbol*(name: string): RtVal = RtVal(kind: rtkSymbol, name: rtNameRef(name))

proc rtNsOf(n: RtNameRef): string = (if n.slash < 0: "" else: n.full[0 ..< n.slash])
proc rtLocalName(n: RtNameRef): string = (if n.slash < 0: n.full else: n.full[n.slash + 1 .. ^1])

proc rtNamesEqual(a, b: RtNameRef): bool {.inline.} = a == b or (a.slash == b.slash and a.full == b.full)
