# Part of pellux_runtime.nim (joined to it by `include`): read-string and
# clojure.edn/read-string, Clojure's reader for data at run time.
#
# Both read one form from a string with Clojure's syntax and messages. The
# two differ as LispReader and EdnReader do: read-string also takes ' @ ~
# #' #"..." and ::kw (resolved in user), and an empty text is "EOF while
# reading"; edn reads ' @ ~ as parts of symbols or as errors, and gives nil
# for an empty text. Metadata is read and dropped, since values here carry
# none.

type
  RtReadMode = enum rrmClojure, rrmEdn

  RtDataReader = object
    src: string
    at: int
    mode: RtReadMode
    pos: RtPos                          # the call's, for every error

proc rtReadFail(r: RtDataReader, cls, msg: string) {.noreturn.} =
  rtThrow(cls, msg, r.pos)

proc rtReadFail(r: RtDataReader, msg: string) {.noreturn.} =
  rtThrow("RuntimeException", msg, r.pos)

# Character.isWhitespace, and the comma.
proc rtIsReaderSpace(r: RtDataReader, k: int): bool =
  let c = r.src[k]
  if c == ',' or c == ' ' or c in {'\t' .. '\r'} or c in {'\x1C' .. '\x1F'}: return true
  if ord(c) < 0x80: return false
  var next = 0
  rtCpIsWhitespace(rtU8At(r.src, k, next))

# A character that ends a token: whitespace or a macro that is no part of
# one ('#' and, for read-string, ' and % may sit inside a symbol).
proc rtIsTokenEnd(r: RtDataReader, k: int): bool =
  if rtIsReaderSpace(r, k): return true
  case r.src[k]
  of '"', ';', '^', '(', ')', '[', ']', '{', '}', '\\': true
  of '@', '`', '~': r.mode == rrmClojure
  else: false

# What ends a number: whitespace or any macro character.
proc rtIsNumberEnd(r: RtDataReader, k: int): bool =
  if rtIsTokenEnd(r, k): return true
  case r.src[k]
  of '#': true
  of '\'', '%': r.mode == rrmClojure
  else: false

proc rtAtEnd(r: RtDataReader): bool {.inline.} = r.at >= r.src.len

proc rtLastIndexOf(s: string, c: char): int =
  result = s.len - 1
  while result >= 0 and s[result] != c: dec result

proc rtHasPrefix(s, prefix: string): bool = s.len >= prefix.len and s[0 ..< prefix.len] == prefix
proc rtHasSuffix(s, suffix: string): bool = s.len >= suffix.len and s[s.len - suffix.len .. ^1] == suffix

proc rtContainsFrom(s, sub: string, start: int): bool =
  for k in start .. s.len - sub.len:
    if s[k ..< k + sub.len] == sub: return true
  false

# The token from r.at on; its first character is taken whatever it is.
proc rtReadTokenText(r: var RtDataReader, numberRules = false): string =
  let start = r.at
  var next = 0
  discard rtU8At(r.src, r.at, next)
  r.at = next
  while not r.rtAtEnd and not (if numberRules: rtIsNumberEnd(r, r.at) else: rtIsTokenEnd(r, r.at)):
    inc r.at
  r.src[start ..< r.at]

# ---------------------------------------------------------------- numbers

proc rtDigitValue(c: char): int =
  case c
  of '0' .. '9': ord(c) - ord('0')
  of 'a' .. 'z': ord(c) - ord('a') + 10
  of 'A' .. 'Z': ord(c) - ord('A') + 10
  else: 99

proc rtAllDigits(s: string, a, b: int, radix: int): bool =
  if a >= b: return false
  for k in a ..< b:
    if rtDigitValue(s[k]) >= radix: return false
  true

# The digits s[a ..< b] in radix, as a long where it fits and a bigint
# where it does not or where `big` asks for one.
proc rtIntegerOf(s: string, a, b: int, radix: int, neg, big: bool): RtVal =
  var n: RtBig
  for k in a ..< b: rtbMulSmallAdd(n.mag, uint32(radix), uint32(rtDigitValue(s[k])))
  rtbNorm(n.mag)
  n.neg = neg and n.mag.len > 0
  if not big and rtbFitsInt(n): rtInt(rtbLow64(n)) else: rtBigVal(n)

# LispReader's three number patterns: integers (decimal, 0x hex, 0 octal,
# NNr radix, N for a bigint), ratios, and floats (M for a BigDecimal).
proc rtMatchNumber(r: RtDataReader, t: string): RtVal =
  var k = 0
  let neg = t.len > 0 and t[0] == '-'
  if t.len > 0 and t[0] in {'+', '-'}: inc k
  let big = t.len > 0 and t[^1] == 'N'
  let e = (if big: t.len - 1 else: t.len)
  # integers
  if k < e:
    if t[k] == '0' and k + 1 == e: return rtIntegerOf(t, k, e, 10, neg, big)
    if t[k] in {'1' .. '9'} and rtAllDigits(t, k, e, 10): return rtIntegerOf(t, k, e, 10, neg, big)
    if t[k] == '0' and k + 1 < e and t[k + 1] in {'x', 'X'} and rtAllDigits(t, k + 2, e, 16):
      return rtIntegerOf(t, k + 2, e, 16, neg, big)
    if t[k] == '0' and rtAllDigits(t, k + 1, e, 8): return rtIntegerOf(t, k + 1, e, 8, neg, big)
    # a 0 before decimal digits is no number at all, though it looks like a float
    if t[k] == '0' and rtAllDigits(t, k + 1, e, 10): r.rtReadFail("NumberFormatException", "Invalid number: " & t)
    var rpos = k
    while rpos < e and rpos < k + 2 and t[rpos] in {'0' .. '9'}: inc rpos
    if rpos > k and t[k] != '0' and rpos < e and t[rpos] in {'r', 'R'}:
      var radix = 0
      for d in k ..< rpos: radix = radix * 10 + rtDigitValue(t[d])
      var ok = rpos + 1 < e
      for j in rpos + 1 ..< e:
        if t[j] notin {'0' .. '9', 'a' .. 'z', 'A' .. 'Z'}: ok = false
      if ok:
        if radix > 36: r.rtReadFail("NumberFormatException", "Radix out of range")
        if not rtAllDigits(t, rpos + 1, e, radix):
          r.rtReadFail("NumberFormatException", "For input string: \"" & t[rpos + 1 ..< e] &
                       "\"" & (if radix == 10: "" else: " under radix " & $radix))
        return rtIntegerOf(t, rpos + 1, e, radix, neg, big)
  # ratios
  let slash = t.find('/')
  if slash > k and rtAllDigits(t, k, slash, 10) and rtAllDigits(t, slash + 1, t.len, 10):
    let q = rtRatioOf(rtbFromDigits(t[0 ..< slash]), rtbFromDigits(t[slash + 1 .. ^1]), r.pos)
    if q.kind == rtkBig and rtbFitsInt(q.big.val): return rtInt(rtbLow64(q.big.val))
    return q
  # floats
  let decimal = t.len > 0 and t[^1] == 'M'
  let fe = (if decimal: t.len - 1 else: t.len)
  var j = k
  while j < fe and t[j] in {'0' .. '9'}: inc j
  if j > k:
    if j < fe and t[j] == '.':
      inc j
      while j < fe and t[j] in {'0' .. '9'}: inc j
    if j < fe and t[j] in {'e', 'E'}:
      inc j
      if j < fe and t[j] in {'+', '-'}: inc j
      let digits = j
      while j < fe and t[j] in {'0' .. '9'}: inc j
      if j == digits: j = -1
    if j == fe:
      let body = t[0 ..< fe]
      if decimal: return rtBigDec(body)
      rtAtCall(r.pos):
        return rtFloat(rtJavaParseDouble(body))
  r.rtReadFail("NumberFormatException", "Invalid number: " & t)

# ---------------------------------------------------------------- symbols

# Whether t has the shape of LispReader's symbol pattern
#   [:]?([\D&&[^/]].*/)?(/|[\D&&[^/]][^/]*)
# and passes its checks (no namespace ending ":/", no name ending ':', no
# "::" after the start).
proc rtSymbolShape(t: string): bool =
  proc nameStart(c: char): bool = c != '/' and c notin {'0' .. '9'}
  for skip in countdown((if t.len > 0 and t[0] == ':': 1 else: 0), 0):
    let rest = t[skip .. ^1]
    var ns, name: string
    if rest == "/":
      name = "/"
    else:
      let last = rtLastIndexOf(rest, '/')
      if last < 0:
        if rest.len == 0 or not nameStart(rest[0]): continue
        name = rest
      elif last == rest.len - 1:
        # a name of "/" after a namespace: "clojure.core//"
        if rest.len < 3 or rest[^2] != '/' or not nameStart(rest[0]): continue
        ns = rest[0 .. ^2]
        name = "/"
      else:
        if not nameStart(rest[0]) or not nameStart(rest[last + 1]): continue
        ns = rest[0 .. last]
        name = rest[last + 1 .. ^1]
    if rtHasSuffix(ns, ":/") or rtHasSuffix(name, ":") or rtContainsFrom(t, "::", 1): return false
    return true
  false

proc rtInterpretToken(r: RtDataReader, t: string): RtVal =
  if r.mode == rrmEdn:
    for k in 1 ..< t.len:
      if t[k] in {'@', '`', '~'}: r.rtReadFail("Invalid constituent character: " & t[k])
  case t
  of "nil": return rtNil
  of "true": return rtTrue
  of "false": return rtFalse
  else: discard
  if rtSymbolShape(t):
    if rtHasPrefix(t, "::"):
      if r.mode == rrmClojure and '/' notin t: return rtKeyword("user/" & t[2 .. ^1])
    elif t[0] == ':':
      return rtKeyword(t[1 .. ^1])
    else:
      return rtSymbol(t)
  r.rtReadFail("Invalid token: " & t)

# ---------------------------------------------------------------- strings and characters

# \uXXXX or \ooo inside a string, from r.at: exactly `size` digits for
# unicode, up to `size` for octal; whitespace or a macro character ends the
# digits early, any other character is no digit of them.
proc rtReadCodeUnit(r: var RtDataReader, radix, size: int, exact: bool): int =
  var n = 0
  var count = 0
  while count < size and not r.rtAtEnd:
    let c = r.src[r.at]
    let d = rtDigitValue(c)
    if d >= radix:
      if count > 0 and rtIsNumberEnd(r, r.at): break
      r.rtReadFail("IllegalArgumentException", "Invalid digit: " & c)
    n = n * radix + d
    inc count
    inc r.at
  if exact and count != size:
    r.rtReadFail("IllegalArgumentException", "Invalid character length: " & $count & ", should be: " & $size)
  n

proc rtReadStringBody(r: var RtDataReader): string =
  inc r.at
  var pendingHigh = -1
  proc flushHigh(buf: var string, pendingHigh: var int) =
    if pendingHigh >= 0: rtU8Add(buf, int32(pendingHigh))
    pendingHigh = -1
  while true:
    if r.rtAtEnd: r.rtReadFail("EOF while reading string")
    let c = r.src[r.at]
    if c == '"':
      inc r.at
      flushHigh(result, pendingHigh)
      return
    if c != '\\':
      flushHigh(result, pendingHigh)
      result.add c
      inc r.at
      continue
    inc r.at
    if r.rtAtEnd: r.rtReadFail("EOF while reading string")
    let e = r.src[r.at]
    inc r.at
    var unit = -1
    case e
    of 't': unit = 9
    of 'r': unit = 13
    of 'n': unit = 10
    of '\\': unit = 92
    of '"': unit = 34
    of 'b': unit = 8
    of 'f': unit = 12
    of 'u':
      if r.rtAtEnd or rtDigitValue(r.src[r.at]) >= 16:
        r.rtReadFail("IllegalArgumentException", "Invalid unicode escape: \\u" & (if r.rtAtEnd: "" else: $r.src[r.at]))
      unit = rtReadCodeUnit(r, 16, 4, true)
    of '0' .. '9':
      dec r.at
      unit = rtReadCodeUnit(r, 8, 3, false)
      if unit > 0o377: r.rtReadFail("Octal escape sequence must be in range [0, 377].")
    else: r.rtReadFail("Unsupported escape character: \\" & e)
    # a pair of surrogates written as two escapes is one character
    if unit in 0xDC00 .. 0xDFFF and pendingHigh >= 0:
      rtU8Add(result, int32(0x10000 + ((pendingHigh - 0xD800) shl 10) + (unit - 0xDC00)))
      pendingHigh = -1
    else:
      flushHigh(result, pendingHigh)
      if unit in 0xD800 .. 0xDBFF: pendingHigh = unit
      else: rtU8Add(result, int32(unit))

proc rtCharNamed(r: RtDataReader, token: string): RtVal =
  var next = 0
  let first = rtU8At(token, 0, next)
  if next == token.len:
    if first > 0xFFFF: r.rtReadFail("Unsupported character: \\" & token)
    return rtChar(int(first))
  case token
  of "newline": return rtChar(10)
  of "space": return rtChar(32)
  of "tab": return rtChar(9)
  of "backspace": return rtChar(8)
  of "formfeed": return rtChar(12)
  of "return": return rtChar(13)
  else: discard
  if token[0] == 'u':
    if token.len != 5: r.rtReadFail("IllegalArgumentException", "Invalid unicode character: \\" & token)
    for k in 1 ..< 5:
      if rtDigitValue(token[k]) >= 16: r.rtReadFail("IllegalArgumentException", "Invalid digit: " & token[k])
    var unit = 0
    for k in 1 ..< 5: unit = unit * 16 + rtDigitValue(token[k])
    if unit in 0xD800 .. 0xDFFF:
      var hex = ""
      for c in token[1 .. 4]: hex.add(if c in {'A' .. 'F'}: chr(ord(c) + 32) else: c)
      r.rtReadFail("Invalid character constant: \\u" & hex)
    return rtChar(unit)
  if token[0] == 'o':
    let n = token.len - 1
    if n > 3: r.rtReadFail("Invalid octal escape sequence length: " & $n)
    var unit = 0
    for k in 1 ..< token.len:
      let d = rtDigitValue(token[k])
      if d >= 8: r.rtReadFail("IllegalArgumentException", "Invalid digit: " & token[k])
      unit = unit * 8 + d
    if unit > 0o377: r.rtReadFail("Octal escape sequence must be in range [0, 377].")
    return rtChar(unit)
  r.rtReadFail("Unsupported character: \\" & token)

# ---------------------------------------------------------------- forms

# Skips whitespace and comments; false at the end of the text.
proc rtSkipSpace(r: var RtDataReader): bool =
  while not r.rtAtEnd:
    if rtIsReaderSpace(r, r.at): inc r.at
    elif r.src[r.at] == ';' or (r.mode == rrmClojure and r.src[r.at] == '#' and r.at + 1 < r.src.len and
                                 r.src[r.at + 1] == '!'):
      while not r.rtAtEnd and r.src[r.at] notin {'\n', '\r'}: inc r.at
    else: return true
  false

proc rtReadForm(r: var RtDataReader, form: var RtVal): bool

# The next form, wherever it must be one (after a quote, a tag, a #_).
proc rtReadRequired(r: var RtDataReader): RtVal =
  while true:
    if not rtSkipSpace(r): r.rtReadFail("EOF while reading")
    if rtReadForm(r, result): return

# The forms up to `close`, which ends them.
proc rtReadDelimited(r: var RtDataReader, close: char): seq[RtVal] =
  inc r.at
  while true:
    if not rtSkipSpace(r): r.rtReadFail("EOF while reading")
    if r.src[r.at] == close:
      inc r.at
      return
    var form: RtVal
    if rtReadForm(r, form): result.add form

proc rtWrapped(head: string, form: RtVal): RtVal = rtMakeList([rtSymbol(head), form])

# #:ns{...}: each keyword or symbol key without a namespace takes ns;
# one in the namespace _ loses its own. The namespace is the form after
# #: (for read-string, none before the map is no namespace, and #:: is
# user's).
proc rtReadNamespacedMap(r: var RtDataReader): RtVal =
  inc r.at
  if r.rtAtEnd: r.rtReadFail("EOF while reading")
  var ns = ""
  if r.mode == rrmClojure and r.src[r.at] == ':':
    inc r.at
    ns = "user"
  elif r.mode == rrmClojure and rtIsReaderSpace(r, r.at):
    r.rtReadFail("Namespaced map must specify a namespace")
  else:
    let named = (if r.mode == rrmClojure and r.src[r.at] == '{': rtNil else: rtReadRequired(r))
    if named.kind != rtkSymbol or named.name.slash >= 0:
      r.rtReadFail("Namespaced map must specify a valid namespace: " &
                   (if named.kind == rtkNil: "null" else: rtToStr(named)))
    ns = named.name.full
  discard rtSkipSpace(r)
  if r.rtAtEnd or r.src[r.at] != '{': r.rtReadFail("Namespaced map must specify a map")
  var items = rtReadDelimited(r, '}')
  if items.len mod 2 == 1: r.rtReadFail("Namespaced map literal must contain an even number of forms")
  for k in countup(0, items.len - 1, 2):
    let key = items[k]
    if key.kind in {rtkKeyword, rtkSymbol}:
      let n = key.name
      let full = (if n.slash < 0: ns & "/" & n.full elif rtNsOf(n) == "_": rtLocalName(n) else: n.full)
      items[k] = (if key.kind == rtkKeyword: rtKeyword(full) else: rtSymbol(full))
  rtMakeMap(items, r.pos)

# #"...": the text up to the closing quote, with each escape kept whole for
# the pattern to read.
proc rtReadPattern(r: var RtDataReader): RtVal =
  inc r.at
  let start = r.at
  while true:
    if r.rtAtEnd: r.rtReadFail("EOF while reading regex")
    let c = r.src[r.at]
    if c == '"': break
    if c == '\\':
      inc r.at
      if r.rtAtEnd: r.rtReadFail("EOF while reading regex")
    inc r.at
  result = rtRegex(r.src[start ..< r.at])
  inc r.at
  rtAtCall(r.pos):
    result.re.compiled = rtRegexCompile(result.re.source)

proc rtReadDispatch(r: var RtDataReader, form: var RtVal): bool =
  inc r.at
  if r.rtAtEnd: r.rtReadFail("EOF while reading character")
  let c = r.src[r.at]
  case c
  of '{':
    form = rtMakeSet(rtReadDelimited(r, '}'), r.pos)
    return true
  of '_':
    inc r.at
    discard rtReadRequired(r)
    return false
  of '#':
    inc r.at
    if r.rtAtEnd: r.rtReadFail("EOF while reading")
    let name = rtReadTokenText(r)
    case name
    of "Inf": form = rtFloat(Inf)
    of "-Inf": form = rtFloat(NegInf)
    of "NaN": form = rtFloat(NaN)
    else: r.rtReadFail("Unknown symbolic value: ##" & name)
    return true
  of ':':
    form = rtReadNamespacedMap(r)
    return true
  of '"':
    if r.mode == rrmClojure:
      form = rtReadPattern(r)
      return true
  of '\'':
    if r.mode == rrmClojure:
      inc r.at
      form = rtWrapped("var", rtReadRequired(r))
      return true
  of '?':
    if r.mode == rrmClojure: r.rtReadFail("Conditional read not allowed")
  of '(', '=':
    if r.mode == rrmClojure:
      if c == '=':
        inc r.at
        discard rtReadRequired(r)
      r.rtReadFail("read-string of #" & c & " forms is not supported")
  else:
    if c in {'a' .. 'z', 'A' .. 'Z'}:
      let tag = rtReadTokenText(r)
      discard rtReadRequired(r)
      if tag in ["inst", "uuid"]: r.rtReadFail("read-string of #" & tag & " is not supported")
      r.rtReadFail("No reader function for tag " & tag)
  r.rtReadFail("No dispatch macro for: " & c)

# One form at r.at (not whitespace); false where the text there is a
# comment or #_ and holds no form.
proc rtReadForm(r: var RtDataReader, form: var RtVal): bool =
  let c = r.src[r.at]
  case c
  of '0' .. '9':
    form = rtMatchNumber(r, rtReadTokenText(r, numberRules = true))
  of '+', '-':
    if r.at + 1 < r.src.len and r.src[r.at + 1] in {'0' .. '9'}:
      form = rtMatchNumber(r, rtReadTokenText(r, numberRules = true))
    else:
      form = rtInterpretToken(r, rtReadTokenText(r))
  of '"': form = rtStr(rtReadStringBody(r))
  of ';':
    discard rtSkipSpace(r)
    return false
  of '\\':
    inc r.at
    if r.rtAtEnd: r.rtReadFail("EOF while reading character")
    form = rtCharNamed(r, rtReadTokenText(r))
  of '(': form = rtMakeList(rtReadDelimited(r, ')'))
  of '[': form = rtMakeVector(rtReadDelimited(r, ']'))
  of '{':
    let items = rtReadDelimited(r, '}')
    if items.len mod 2 == 1: r.rtReadFail("Map literal must contain an even number of forms")
    form = rtMakeMap(items, r.pos)
  of ')', ']', '}': r.rtReadFail("Unmatched delimiter: " & c)
  of '#': return rtReadDispatch(r, form)
  of '^':
    inc r.at
    let meta = rtReadRequired(r)
    if meta.kind notin {rtkSymbol, rtkKeyword, rtkString, rtkMap}:
      r.rtReadFail("IllegalArgumentException", "Metadata must be Symbol,Keyword,String or Map")
    form = rtReadRequired(r)
    if form.kind notin {rtkSymbol, rtkList, rtkVector, rtkMap, rtkSet}:
      r.rtReadFail("IllegalArgumentException", "Metadata can only be applied to IMetas")
  of '\'', '@', '~', '`':
    if r.mode == rrmEdn:
      if c == '\'':
        form = rtInterpretToken(r, rtReadTokenText(r))
        return true
      r.rtReadFail("Invalid leading character: " & c)
    inc r.at
    case c
    of '\'': form = rtWrapped("quote", rtReadRequired(r))
    of '@': form = rtWrapped("clojure.core/deref", rtReadRequired(r))
    of '~':
      if not r.rtAtEnd and r.src[r.at] == '@':
        inc r.at
        form = rtWrapped("clojure.core/unquote-splicing", rtReadRequired(r))
      else:
        form = rtWrapped("clojure.core/unquote", rtReadRequired(r))
    else: r.rtReadFail("read-string of syntax-quote is not supported")
  else:
    form = rtInterpretToken(r, rtReadTokenText(r))
  true

# The first form of s; `eof` is what an empty text gives where it is no
# error (edn's nil).
proc rtReadFirst(s: string, mode: RtReadMode, eof: RtVal, emptyIsError: bool, pos: RtPos): RtVal =
  var r = RtDataReader(src: s, mode: mode, pos: pos)
  while true:
    if not rtSkipSpace(r):
      if emptyIsError: r.rtReadFail("EOF while reading")
      return eof
    if rtReadForm(r, result): return

proc rtReadString*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/read-string", pos)
  let s = args[^1]
  if s.kind == rtkNil: rtThrow("NullPointerException", "Cannot invoke \"String.length()\" because \"s\" is null", pos)
  if s.kind != rtkString: rtCastError(s, "java.lang.String", pos)
  var eof = rtNil
  var emptyIsError = true
  if args.len == 2 and args[0].kind == rtkMap and rtContainsB(args[0], rtKeyword("eof"), pos):
    eof = rtGet(args[0], rtKeyword("eof"), pos)
    emptyIsError = eof.kind == rtkKeyword and eof.name.full == "eofthrow"
  rtReadFirst(s.str.s, rrmClojure, eof, emptyIsError, pos)

proc rtEdnReadString*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.edn/read-string", pos)
  let s = args[^1]
  if s.kind == rtkNil: return rtNil
  if s.kind != rtkString: rtCastError(s, "java.lang.String", pos)
  let eof = (if args.len == 2: rtGet(args[0], rtKeyword("eof"), pos) else: rtNil)
  rtReadFirst(s.str.s, rrmEdn, eof, false, pos)
