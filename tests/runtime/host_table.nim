## The reading and comparing side of host_cases.edn: a small reader of the
## data the rows are written in, and equality of what they compute with what
## they expect (a double equals itself only: -0.0 is not 0.0, NaN is NaN).

import std/[strutils, math, unicode]

type
  HKind* = enum hNil, hBool, hInt, hFloat, hStr, hChar, hSym, hKw, hList, hVec, hRegex

  H* = ref object
    case kind*: HKind
    of hNil: discard
    of hBool: b*: bool
    of hInt: i*: int64
    of hFloat: f*: float64
    of hStr, hSym, hKw, hRegex: s*: string
    of hChar: c*: int32
    of hList, hVec: items*: seq[H]

proc hNilV*(): H = H(kind: hNil)
proc hStrV*(s: string): H = H(kind: hStr, s: s)
proc hIntV*(i: int64): H = H(kind: hInt, i: i)
proc hFloatV*(f: float64): H = H(kind: hFloat, f: f)
proc hBoolV*(b: bool): H = H(kind: hBool, b: b)
proc hCharV*(c: int32): H = H(kind: hChar, c: c)

proc `$`*(v: H): string =
  case v.kind
  of hNil: "nil"
  of hBool: $v.b
  of hInt: $v.i
  of hFloat: $v.f
  of hStr: escape(v.s)
  of hRegex: "#" & escape(v.s)
  of hChar: "\\u" & toHex(v.c, 4)
  of hSym: v.s
  of hKw: ":" & v.s
  of hList, hVec:
    var parts: seq[string]
    for x in v.items: parts.add $x
    (if v.kind == hList: "(" else: "[") & parts.join(" ") & (if v.kind == hList: ")" else: "]")

proc same*(a, b: H): bool =
  if a.kind != b.kind:
    return a.kind in {hList, hVec} and b.kind in {hList, hVec} and
      a.items.len == b.items.len and (block:
        var ok = true
        for k in 0 ..< a.items.len: ok = ok and same(a.items[k], b.items[k])
        ok)
  case a.kind
  of hNil: true
  of hBool: a.b == b.b
  of hInt: a.i == b.i
  of hFloat:
    (a.f.isNaN and b.f.isNaN) or (a.f == b.f and signbit(a.f) == signbit(b.f))
  of hStr, hSym, hKw, hRegex: a.s == b.s
  of hChar: a.c == b.c
  of hList, hVec:
    if a.items.len != b.items.len: return false
    for k in 0 ..< a.items.len:
      if not same(a.items[k], b.items[k]): return false
    true

type Cursor* = object
  text*: string
  i*: int

proc skipSpace(c: var Cursor) =
  while c.i < c.text.len:
    let ch = c.text[c.i]
    if ch in {' ', '\t', '\n', '\r', ','}: inc c.i
    elif ch == ';':
      while c.i < c.text.len and c.text[c.i] != '\n': inc c.i
    else: break

proc atEnd*(c: var Cursor): bool =
  skipSpace(c)
  c.i >= c.text.len

proc addCp(s: var string, cp: int) =
  if cp < 0x80: s.add char(cp)
  elif cp < 0x800:
    s.add char(0xC0 or (cp shr 6)); s.add char(0x80 or (cp and 0x3F))
  elif cp < 0x10000:
    s.add char(0xE0 or (cp shr 12)); s.add char(0x80 or ((cp shr 6) and 0x3F))
    s.add char(0x80 or (cp and 0x3F))
  else:
    s.add char(0xF0 or (cp shr 18)); s.add char(0x80 or ((cp shr 12) and 0x3F))
    s.add char(0x80 or ((cp shr 6) and 0x3F)); s.add char(0x80 or (cp and 0x3F))

proc readString(c: var Cursor): string =
  inc c.i
  while c.text[c.i] != '"':
    var ch = c.text[c.i]
    if ch == '\\':
      inc c.i
      ch = c.text[c.i]
      case ch
      of 'n': result.add '\n'
      of 't': result.add '\t'
      of 'r': result.add '\r'
      of 'b': result.add '\b'
      of 'f': result.add '\f'
      of 'u':
        var cp = parseHexInt(c.text[c.i + 1 .. c.i + 4])
        c.i += 4
        if cp >= 0xD800 and cp <= 0xDBFF and c.text[c.i + 1] == '\\':
          let lo = parseHexInt(c.text[c.i + 3 .. c.i + 6])
          cp = 0x10000 + ((cp - 0xD800) shl 10) + (lo - 0xDC00)
          c.i += 6
        result.addCp cp
      else: result.add ch
    else:
      result.add ch
    inc c.i
  inc c.i

proc readForm*(c: var Cursor): H

proc readSeq(c: var Cursor, close: char): seq[H] =
  inc c.i
  while true:
    skipSpace(c)
    if c.text[c.i] == close:
      inc c.i
      return
    result.add readForm(c)

proc readForm*(c: var Cursor): H =
  skipSpace(c)
  let ch = c.text[c.i]
  case ch
  of '(': H(kind: hList, items: readSeq(c, ')'))
  of '[': H(kind: hVec, items: readSeq(c, ']'))
  of '"': H(kind: hStr, s: readString(c))
  of '\'':
    inc c.i
    readForm(c)
  of '#':
    if c.text[c.i + 1] == '"':
      inc c.i
      inc c.i
      var s = ""
      while c.text[c.i] != '"':
        if c.text[c.i] == '\\':
          s.add c.text[c.i]
          inc c.i
        s.add c.text[c.i]
        inc c.i
      inc c.i
      return H(kind: hRegex, s: s)
    c.i += 2
    let start = c.i
    while c.i < c.text.len and c.text[c.i] notin {' ', '\n', ')', ']'}: inc c.i
    case c.text[start ..< c.i]
    of "NaN": hFloatV(NaN)
    of "Inf": hFloatV(Inf)
    else: hFloatV(NegInf)
  of '\\':
    inc c.i
    let start = c.i
    inc c.i
    while c.i < c.text.len and c.text[c.i] notin {' ', '\n', ')', ']', '"'}: inc c.i
    let name = c.text[start ..< c.i]
    case name
    of "space": hCharV(32)
    of "newline": hCharV(10)
    of "tab": hCharV(9)
    else:
      if name.len == 5 and name[0] == 'u': hCharV(int32(parseHexInt(name[1 .. 4])))
      else: hCharV(int32(runeAt(name, 0)))
  else:
    let start = c.i
    while c.i < c.text.len and c.text[c.i] notin {' ', '\n', '\t', ')', ']', '(', '[', '"', ','}: inc c.i
    let tok = c.text[start ..< c.i]
    if tok == "nil": return hNilV()
    if tok == "true": return hBoolV(true)
    if tok == "false": return hBoolV(false)
    if tok[0] == ':': return H(kind: hKw, s: tok[1 .. ^1])
    if tok[0] in {'0'..'9'} or (tok.len > 1 and tok[0] in {'-', '+'} and tok[1] in {'0'..'9'}):
      if tok.contains({'.', 'e', 'E'}) and not tok.startsWith("0x"): return hFloatV(parseFloat(tok))
      return hIntV(parseBiggestInt(tok))
    H(kind: hSym, s: tok)

proc isThrows*(v: H): bool =
  v.kind == hList and v.items.len == 3 and v.items[0].kind == hSym and v.items[0].s == "throws"
