# Part of pellux_runtime.nim (joined to it by `include`): the text of
# values as pr, print and str give it, and the printing functions.

# Java's Double.toString layout over the shortest round-trip digits.
proc rtAddFloat(buf: var string, f: float64, forStr: bool) =
  if f != f:
    buf.add(if forStr: "NaN" else: "##NaN")
    return
  if f == Inf:
    buf.add(if forStr: "Infinity" else: "##Inf")
    return
  if f == NegInf:
    buf.add(if forStr: "-Infinity" else: "##-Inf")
    return
  var raw = ""
  raw.addFloatRoundtrip(f)
  # Split the writer's text into a digit string D and exponent e with
  # value = 0.D * 10^e.
  var digits = ""
  var pointAt = -1
  var exp = 0
  var k = 0
  var neg = false
  if raw.len > 0 and raw[0] == '-':
    neg = true
    k = 1
  while k < raw.len:
    let ch = raw[k]
    if ch in {'0'..'9'}: digits.add ch
    elif ch == '.': pointAt = digits.len
    elif ch == 'e' or ch == 'E':
      var j = k + 1
      var eneg = false
      if j < raw.len and (raw[j] == '+' or raw[j] == '-'):
        eneg = raw[j] == '-'
        inc j
      var e = 0
      while j < raw.len:
        e = e * 10 + (ord(raw[j]) - ord('0'))
        inc j
      exp = (if eneg: -e else: e)
      break
    inc k
  if pointAt < 0: pointAt = digits.len
  var lead = 0
  while lead < digits.len - 1 and digits[lead] == '0': inc lead
  var e10 = pointAt + exp - lead          # value = 0.D * 10^e10
  digits = digits[lead .. ^1]
  while digits.len > 1 and digits[^1] == '0': digits.setLen(digits.len - 1)
  if neg: buf.add '-'
  if digits == "0":
    buf.add "0.0"
    return
  if e10 >= -2 and e10 <= 7:
    # 10^-3 <= |f| < 10^7: plain decimal.
    if e10 <= 0:
      buf.add "0."
      for _ in 0 ..< -e10: buf.add '0'
      buf.add digits
    elif digits.len <= e10:
      buf.add digits
      for _ in digits.len ..< e10: buf.add '0'
      buf.add ".0"
    else:
      buf.add digits[0 ..< e10]
      buf.add '.'
      buf.add digits[e10 .. ^1]
  else:
    buf.add digits[0]
    buf.add '.'
    buf.add(if digits.len > 1: digits[1 .. ^1] else: "0")
    buf.add 'E'
    buf.add $(e10 - 1)

proc rtAddEscaped(buf: var string, s: string) =
  buf.add '"'
  for ch in s:
    case ch
    of '"': buf.add "\\\""
    of '\\': buf.add "\\\\"
    of '\n': buf.add "\\n"
    of '\t': buf.add "\\t"
    of '\r': buf.add "\\r"
    of '\f': buf.add "\\f"
    of '\b': buf.add "\\b"
    else: buf.add ch
  buf.add '"'

proc rtAddCharName(buf: var string, c: int32) =
  case c
  of 10: buf.add "\\newline"
  of 32: buf.add "\\space"
  of 9: buf.add "\\tab"
  of 8: buf.add "\\backspace"
  of 12: buf.add "\\formfeed"
  of 13: buf.add "\\return"
  else:
    buf.add '\\'
    rtAddUtf8(buf, c)

# The JVM class name Clojure gives a function: namespace$name, with the
# characters a class name cannot hold munged as Clojure munges them. (The
# hash after it is the JVM's; there is none to copy, so it is 0.)
proc rtFnClass(name: string): string =
  var slashSeen = false
  for k, ch in name:
    case ch
    of '/':
      result.add(if k > 0 and not slashSeen: "$" else: "_SLASH_")
      slashSeen = true
    of '-': result.add '_'
    of '+': result.add "_PLUS_"
    of '*': result.add "_STAR_"
    of '?': result.add "_QMARK_"
    of '!': result.add "_BANG_"
    of '=': result.add "_EQ_"
    of '<': result.add "_LT_"
    of '>': result.add "_GT_"
    of '\'': result.add "_SINGLEQUOTE_"
    else: result.add ch

proc rtAddItems(buf: var string, v: RtVal, readably: bool)

# The namespace that every key of the map shares, where each is a keyword or
# symbol that has one; "" otherwise. `clojure` runs a program with
# *print-namespace-maps* on, so such a map prints as #:ns{:a 1}.
proc rtLiftedNs(m: RtMapRef): string =
  for (k, x) in rtMapPairs(m):
    if k.kind notin {rtkKeyword, rtkSymbol} or k.name.slash < 0: return ""
    let ns = rtNsOf(k.name)
    if result.len == 0: result = ns
    elif ns != result: return ""

# readably: as pr (strings quoted, characters named); otherwise as print.
proc rtWrite(buf: var string, v: RtVal, readably: bool) =
  case v.kind
  of rtkNil, rtkUnbound: buf.add "nil"
  of rtkBool: buf.add(if v.b: "true" else: "false")
  of rtkInt: buf.addInt(v.i)
  of rtkBig:
    buf.add rtbToString(v.big.val)
    buf.add 'N'
  of rtkRatio:
    buf.add rtbToString(v.rat.num)
    buf.add '/'
    buf.add rtbToString(v.rat.den)
  of rtkDecimal:
    rtAddDecimal(buf, v.dec)
    buf.add 'M'
  of rtkFloat: rtAddFloat(buf, v.f, false)
  of rtkString:
    if readably: rtAddEscaped(buf, v.str.s) else: buf.add v.str.s
  of rtkKeyword:
    buf.add ':'
    buf.add v.name.full
  of rtkSymbol: buf.add v.name.full
  of rtkChar:
    if readably: rtAddCharName(buf, v.c) else: rtAddUtf8(buf, v.c)
  of rtkList, rtkSeq:
    buf.add '('
    rtAddItems(buf, v, readably)
    buf.add ')'
  of rtkVector:
    buf.add '['
    rtAddItems(buf, v, readably)
    buf.add ']'
  of rtkSet:
    buf.add "#{"
    rtAddItems(buf, v, readably)
    buf.add '}'
  of rtkMap:
    let ns = rtLiftedNs(v.map)
    if ns.len > 0:
      buf.add "#:"
      buf.add ns
    buf.add '{'
    var first = true
    for (k, x) in rtMapPairs(v.map):
      if not first: buf.add ", "
      first = false
      if ns.len > 0:
        if k.kind == rtkKeyword: buf.add ':'
        buf.add rtLocalName(k.name)
      else:
        rtWrite(buf, k, readably)
      buf.add ' '
      rtWrite(buf, x, readably)
    buf.add '}'
  of rtkRegex:
    buf.add "#\""
    buf.add v.re.source
    buf.add '"'
  of rtkVar:
    buf.add "#'"
    buf.add v.vr.name
  of rtkObject: rtObjWrite(v.obj, buf, readably)
  of rtkFn:
    let cls = rtFnClass(v.fn.name)
    buf.add "#object["
    buf.add cls
    buf.add(if readably: " 0x0 \"" else: " 0x0 ")
    buf.add cls
    buf.add(if readably: "@0\"]" else: "@0]")

proc rtAddItems(buf: var string, v: RtVal, readably: bool) =
  var first = true
  for x in rtItems(v):
    if not first: buf.add ' '
    first = false
    rtWrite(buf, x, readably)

proc rtPrStr*(v: RtVal): string = rtWrite(result, v, true)
proc rtPrintStr*(v: RtVal): string = rtWrite(result, v, false)

# `str` of one value: nil is empty, a bigint loses its N and a decimal its
# M, a double is Double.toString, a pattern is its source, a collection
# prints readably.
proc rtAddStr(buf: var string, v: RtVal) =
  case v.kind
  of rtkNil: discard
  of rtkBig: buf.add rtbToString(v.big.val)
  of rtkDecimal: rtAddDecimal(buf, v.dec)
  of rtkFloat: rtAddFloat(buf, v.f, true)
  of rtkString: buf.add v.str.s
  of rtkChar: rtAddUtf8(buf, v.c)
  of rtkRegex: buf.add v.re.source
  of rtkFn: buf.add(rtFnClass(v.fn.name) & "@0")
  of rtkObject: buf.add rtObjText(v.obj)
  else: rtWrite(buf, v, true)

proc rtToStr*(v: RtVal): string = rtAddStr(result, v)

proc rtStrOf*(a: RtVal, pos: RtPos): RtVal = rtStr(rtToStr(a))
proc rtStrOf*(a, b: RtVal, pos: RtPos): RtVal =
  var buf = newStringOfCap(80)
  rtAddStr(buf, a)
  rtAddStr(buf, b)
  rtStr(buf)
proc rtStrOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  var buf = newStringOfCap(80)
  for a in args: rtAddStr(buf, a)
  rtStr(buf)

# The arguments as print (or, readably, pr) writes them: separated by
# spaces, with a line break after them for the ...ln forms.
proc rtJoinText(buf: var string, args: openArray[RtVal], readably, newline: bool) =
  for k, a in args:
    if k > 0: buf.add ' '
    rtWrite(buf, a, readably)
  if newline: buf.add '\n'

# ---------------------------------------------------------------- writers

# A java.io.Writer: standard output or error, or a StringWriter that
# collects the text (with-out-str's).
type
  RtWriter = ref object of RtObject
    file: File                          # nil for a StringWriter
    text: string
    cls: string

method rtObjClass(o: RtWriter): string {.locks: "unknown".} = o.cls
method rtObjText(o: RtWriter): string {.locks: "unknown".} =
  if o.file == nil: o.text else: o.cls & "@0"

proc rtWriterVal(file: File, cls: string): RtVal =
  RtVal(kind: rtkObject, obj: RtWriter(file: file, cls: cls))

# *out* and *err*: the program's one thread's current bindings, which
# binding sets and restores (the translation assigns these variables).
var rtOut* = rtWriterVal(stdout, "java.io.OutputStreamWriter")
var rtErr* = rtWriterVal(stderr, "java.io.PrintWriter")

proc rtWriterOf(v: RtVal, pos: RtPos): RtWriter =
  if v.kind == rtkObject and v.obj of RtWriter: return RtWriter(v.obj)
  rtCastError(v, "java.io.Writer", pos)

proc rtWriteText(w: RtWriter, text: string) =
  if text.len == 0: return
  if w.file == nil: w.text.add text
  else: discard w.file.writeBuffer(unsafeAddr text[0], text.len)

# The text to the writer bound to *out*.
proc rtWriteOut(text: string, pos: RtPos) = rtWriteText(rtWriterOf(rtOut, pos), text)

# One line buffer for print and println, reused: a fresh string per call
# costs more than the printing. Printing calls no user code, so it is never
# entered twice at once.
var rtLine = newStringOfCap(256)

proc rtPrintArgs(args: openArray[RtVal], newline: bool, pos: RtPos, readably = false) =
  rtLine.setLen(0)
  rtJoinText(rtLine, args, readably, newline)
  rtWriteOut(rtLine, pos)

proc rtPrint*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtPrintArgs(args, false, pos)
  rtNil

proc rtPrintln*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtPrintArgs(args, true, pos)
  rtNil

proc rtPrint*(a: RtVal, pos: RtPos): RtVal = rtPrint([a], pos)
proc rtPrint*(a, b: RtVal, pos: RtPos): RtVal = rtPrint([a, b], pos)
proc rtPrintln*(a: RtVal, pos: RtPos): RtVal = rtPrintln([a], pos)
proc rtPrintln*(a, b: RtVal, pos: RtPos): RtVal = rtPrintln([a, b], pos)

proc rtPr*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtPrintArgs(args, false, pos, readably = true)
  rtNil

proc rtPrn*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtPrintArgs(args, true, pos, readably = true)
  rtNil

template rtTextOf(name: untyped, readably, newline: bool) =
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    var buf = newStringOfCap(80)
    rtJoinText(buf, args, readably, newline)
    rtStr(buf)

rtTextOf(rtPrStrOf, true, false)
rtTextOf(rtPrnStrOf, true, true)
rtTextOf(rtPrintStrOf, false, false)
rtTextOf(rtPrintlnStrOf, false, true)
