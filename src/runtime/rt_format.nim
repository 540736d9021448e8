# Part of pellux_runtime.nim (joined to it by `include`): java.util.Formatter,
# which Clojure's `format` and `printf` hand their work to.
#
# The arguments come as RtFmtArg, what the formatter needs to know of a
# Java object: its kind of number or text, its toString, its class name for
# the error messages and its hashCode for %h. As Java does, the whole
# format is read (and any malformed specifier refused) before an argument
# is looked at.
#
# Java formats a double from the digits of Double.toString, rounding them
# half up: (format "%.2f" 0.125) is "0.13" and (format "%.1f" 0.15) is
# "0.2", where C's printf, working on the binary value, gives 0.12 and 0.1.

# Needs rt_host_errors and rt_chars (included before it).

import system/formatfloat

type
  RtFmtArgKind* = enum
    rtfaNil, rtfaBool, rtfaLong, rtfaBigInteger, rtfaDouble, rtfaDecimal,
    rtfaChar, rtfaString, rtfaOther

  RtFmtArg* = object
    kind*: RtFmtArgKind
    b*: bool
    i*: int64
    f*: float64
    c*: int32                           # a code point
    text*: string                       # toString; a decimal's or big integer's digits
    className*: string                  # java.lang.Long, clojure.lang.Keyword, ...
    hash*: int32                        # hashCode, for rtfaOther

  RtFmtFlag = enum
    rffLeft, rffAlternate, rffPlus, rffSpace, rffZero, rffGroup, rffParen,
    rffPrevious, rffUpper

  # One piece of the format: plain text, or a specifier.
  RtFmtDirective = object
    text: string                        # plain text when conv == '\0'
    index: int                          # 0: next argument; -1: the previous one; n: the n-th
    flags: set[RtFmtFlag]
    width, precision: int               # -1: none
    conv: char                          # lower case; rffUpper for the upper-case forms

const rtFmtFlagChars: array[RtFmtFlag, char] = ['-', '#', '+', ' ', '0', ',', '(', '<', '^']

proc rtFmtFlagsText(flags: set[RtFmtFlag]): string =
  for f in RtFmtFlag:
    if f != rffUpper and f in flags: result.add rtFmtFlagChars[f]

# FormatSpecifier.toString, which the exceptions quote.
proc rtFmtDirectiveText(s: RtFmtDirective): string =
  result = "%" & rtFmtFlagsText(s.flags)
  if s.index > 0: result.add $s.index & "$"
  if s.width >= 0: result.add $s.width
  if s.precision >= 0: result.add "." & $s.precision
  result.add(if rffUpper in s.flags: char(ord(s.conv) - 32) else: s.conv)

proc rtFmtMismatch(flag: RtFmtFlag, conv: char) {.noreturn.} =
  rtHostThrow("FormatFlagsConversionMismatchException",
              "Conversion = " & conv & ", Flags = " & rtFmtFlagChars[flag])

proc rtFmtBadFlags(s: RtFmtDirective, bad: openArray[RtFmtFlag]) =
  for f in bad:
    if f in s.flags: rtFmtMismatch(f, s.conv)

proc rtFmtCheckNumeric(s: RtFmtDirective) =
  if s.width < 0 and (rffLeft in s.flags or rffZero in s.flags):
    rtHostThrow("MissingFormatWidthException", rtFmtDirectiveText(s))
  if (rffPlus in s.flags and rffSpace in s.flags) or (rffLeft in s.flags and rffZero in s.flags):
    rtHostThrow("IllegalFormatFlagsException", "Flags = '" & rtFmtFlagsText(s.flags) & "'")

# The checks Java makes while it reads a specifier.
proc rtFmtCheck(s: RtFmtDirective) =
  case s.conv
  of 'b', 'h', 's':
    if s.conv in {'b', 'h'} and rffAlternate in s.flags: rtFmtMismatch(rffAlternate, s.conv)
    if s.width < 0 and rffLeft in s.flags:
      rtHostThrow("MissingFormatWidthException", rtFmtDirectiveText(s))
    rtFmtBadFlags(s, [rffPlus, rffSpace, rffZero, rffGroup, rffParen])
  of 'c':
    if s.precision >= 0: rtHostThrow("IllegalFormatPrecisionException", $s.precision)
    rtFmtBadFlags(s, [rffAlternate, rffPlus, rffSpace, rffZero, rffGroup, rffParen])
    if s.width < 0 and rffLeft in s.flags:
      rtHostThrow("MissingFormatWidthException", rtFmtDirectiveText(s))
  of 'd', 'o', 'x':
    rtFmtCheckNumeric(s)
    if s.precision >= 0: rtHostThrow("IllegalFormatPrecisionException", $s.precision)
    if s.conv == 'd': rtFmtBadFlags(s, [rffAlternate])
    else: rtFmtBadFlags(s, [rffGroup])
  of 'e', 'f', 'g', 'a':
    rtFmtCheckNumeric(s)
    case s.conv
    of 'a': rtFmtBadFlags(s, [rffParen, rffGroup])
    of 'e': rtFmtBadFlags(s, [rffGroup])
    of 'g': rtFmtBadFlags(s, [rffAlternate])
    else: discard
  of '%':
    if s.precision >= 0: rtHostThrow("IllegalFormatPrecisionException", $s.precision)
    if (s.flags - {rffLeft, rffUpper}) != {}:
      rtHostThrow("IllegalFormatFlagsException", "Flags = '" & rtFmtFlagsText(s.flags) & "'")
    if s.width < 0 and rffLeft in s.flags:
      rtHostThrow("MissingFormatWidthException", rtFmtDirectiveText(s))
  of 'n':
    if s.precision >= 0: rtHostThrow("IllegalFormatPrecisionException", $s.precision)
    if s.width >= 0: rtHostThrow("IllegalFormatWidthException", $s.width)
    if s.flags != {}:
      rtHostThrow("IllegalFormatFlagsException", "Flags = '" & rtFmtFlagsText(s.flags) & "'")
  else: discard

proc rtFmtUnknown(c: char) {.noreturn.} =
  rtHostThrow("UnknownFormatConversionException", "Conversion = '" & c & "'")

# Reads %[index$][flags][width][.precision]conversion at fmt[i] == '%'.
proc rtFmtReadSpec(fmt: string, i: var int): RtFmtDirective =
  result = RtFmtDirective(width: -1, precision: -1)
  inc i
  if i >= fmt.len: rtFmtUnknown('%')
  # What Java names when the specifier's shape is wrong.
  let after = fmt[i]
  # An index is digits before '$'; without the '$' they are the width.
  var j = i
  while j < fmt.len and fmt[j] in {'0'..'9'}: inc j
  if j < fmt.len and fmt[j] == '$' and j > i:
    var n = 0
    for k in i ..< j: n = min(n * 10 + ord(fmt[k]) - ord('0'), high(int32))
    if n == 0: rtHostThrow("IllegalFormatArgumentIndexException", "Illegal format argument index = 0")
    result.index = n
    i = j + 1
  while i < fmt.len:
    var f: RtFmtFlag
    case fmt[i]
    of '-': f = rffLeft
    of '#': f = rffAlternate
    of '+': f = rffPlus
    of ' ': f = rffSpace
    of '0': f = rffZero
    of ',': f = rffGroup
    of '(': f = rffParen
    of '<': f = rffPrevious
    else: break
    if f in result.flags:
      rtHostThrow("DuplicateFormatFlagsException", "Flags = '" & rtFmtFlagChars[f] & "'")
    result.flags.incl f
    inc i
  if rffPrevious in result.flags: result.index = -1
  if i < fmt.len and fmt[i] in {'1'..'9'}:
    var w = 0
    while i < fmt.len and fmt[i] in {'0'..'9'}:
      w = min(w * 10 + ord(fmt[i]) - ord('0'), high(int32))
      inc i
    result.width = w
  if i < fmt.len and fmt[i] == '.':
    inc i
    if i >= fmt.len or fmt[i] notin {'0'..'9'}: rtFmtUnknown(after)
    var p = 0
    while i < fmt.len and fmt[i] in {'0'..'9'}:
      p = min(p * 10 + ord(fmt[i]) - ord('0'), high(int32))
      inc i
    result.precision = p
  if i >= fmt.len or fmt[i] notin {'a'..'z', 'A'..'Z', '%'}: rtFmtUnknown(after)
  var c = fmt[i]
  inc i
  if c in {'B', 'H', 'S', 'C', 'X', 'E', 'G', 'A'}:
    result.flags.incl rffUpper
    c = char(ord(c) + 32)
  if c notin {'b', 'h', 's', 'c', 'd', 'o', 'x', 'e', 'f', 'g', 'a', '%', 'n'}:
    rtFmtUnknown(fmt[i - 1])
  result.conv = c
  rtFmtCheck(result)

proc rtFmtParse(fmt: string): seq[RtFmtDirective] =
  var i = 0
  var text = ""
  while i < fmt.len:
    if fmt[i] != '%':
      text.add fmt[i]
      inc i
      continue
    if text.len > 0:
      result.add RtFmtDirective(text: text)
      text = ""
    result.add rtFmtReadSpec(fmt, i)
  if text.len > 0: result.add RtFmtDirective(text: text)

# ---------------------------------------------------------------- text and padding

# Java counts a string's length in UTF-16 units.
proc rtFmtUnits(s: string): int =
  for ch in s:
    let b = ord(ch)
    if b < 0x80 or b >= 0xC0: inc result
    if b >= 0xF0: inc result

proc rtFmtJustify(buf: var string, s: string, directive: RtFmtDirective) =
  let pad = directive.width - rtFmtUnits(s)
  if pad <= 0:
    buf.add s
  elif rffLeft in directive.flags:
    buf.add s
    for _ in 0 ..< pad: buf.add ' '
  else:
    for _ in 0 ..< pad: buf.add ' '
    buf.add s

proc rtFmtUpper(s: string, directive: RtFmtDirective): string =
  if rffUpper in directive.flags: rtStrUpper(s) else: s

# The first n UTF-16 units of s; half of a pair becomes '?', as Java's
# encoder writes a lone surrogate.
proc rtFmtTruncate(s: string, n: int): string =
  var units = 0
  var i = 0
  while i < s.len:
    var next = 0
    let cp = rtU8At(s, i, next)
    let w = (if cp > 0xFFFF: 2 else: 1)
    if units + w > n:
      if units < n: result.add '?'
      return
    result.add s[i ..< next]
    units += w
    i = next

# Digits with ',' every three from the right.
proc rtFmtGrouped(digits: string): string =
  let first = digits.len mod 3
  for k in 0 ..< digits.len:
    if k > 0 and (k - first) mod 3 == 0: result.add ','
    result.add digits[k]

proc rtFmtLeadingSign(buf: var string, neg: bool, directive: RtFmtDirective) =
  if not neg:
    if rffPlus in directive.flags: buf.add '+'
    elif rffSpace in directive.flags: buf.add ' '
  elif rffParen in directive.flags: buf.add '('
  else: buf.add '-'

# Formatter.localizedMagnitude: digits (with a '.' perhaps) grouped and then
# padded with zeros after whatever sign buf already holds, up to width.
proc rtFmtMagnitude(buf: var string, value: string, directive: RtFmtDirective, width: int) =
  let begin = buf.len
  var dot = 0
  while dot < value.len and value[dot] != '.': inc dot
  let intPart = value[0 ..< dot]
  buf.add(if rffGroup in directive.flags: rtFmtGrouped(intPart) else: intPart)
  buf.add value[dot .. ^1]
  if width >= 0 and rffZero in directive.flags:
    let zeros = width - rtFmtUnits(buf)
    if zeros > 0:
      var pad = newString(zeros)
      for k in 0 ..< zeros: pad[k] = '0'
      buf.insert(pad, begin)

proc rtFmtAdjustWidth(width: int, directive: RtFmtDirective, neg: bool): int =
  if width >= 0 and neg and rffParen in directive.flags: width - 1 else: width

# ---------------------------------------------------------------- decimal digits

# A value as 0.D * 10^E: D the significant digits with no leading zero
# ("0" for zero, then E is 1).
type RtFmtDigits = object
  d: string
  e: int

proc rtFmtParseExponent(s: string, at: int): int =
  var j = at
  var neg = false
  if j < s.len and (s[j] == '+' or s[j] == '-'):
    neg = s[j] == '-'
    inc j
  while j < s.len and s[j] in {'0'..'9'}:
    result = min(result * 10 + ord(s[j]) - ord('0'), 1_000_000)
    inc j
  if neg: result = -result

proc rtFmtShortestDigits(f: float64): RtFmtDigits =
  if f == 0: return RtFmtDigits(d: "0", e: 1)
  var raw = ""
  raw.addFloatRoundtrip(abs(f))
  var digits = ""
  var pointAt = -1
  var exp = 0
  var k = 0
  while k < raw.len:
    let ch = raw[k]
    if ch in {'0'..'9'}: digits.add ch
    elif ch == '.': pointAt = digits.len
    elif ch == 'e' or ch == 'E':
      exp = rtFmtParseExponent(raw, k + 1)
      break
    inc k
  if pointAt < 0: pointAt = digits.len
  var lead = 0
  while lead < digits.len - 1 and digits[lead] == '0': inc lead
  result.d = digits[lead .. ^1]
  result.e = pointAt + exp - lead
  while result.d.len > 1 and result.d[^1] == '0': result.d.setLen(result.d.len - 1)


# A decimal's text as BigDecimal.toString writes it: [-]digits[.digits][E[+-]n].
proc rtFmtDecimalDigits(text: string, neg: var bool): RtFmtDigits =
  var digits = ""
  var pointAt = -1
  var exp = 0
  var k = 0
  neg = false
  while k < text.len:
    let ch = text[k]
    if ch == '-': neg = true
    elif ch in {'0'..'9'}: digits.add ch
    elif ch == '.': pointAt = digits.len
    elif ch == 'E' or ch == 'e':
      exp = rtFmtParseExponent(text, k + 1)
      break
    inc k
  if pointAt < 0: pointAt = digits.len
  var lead = 0
  while lead < digits.len - 1 and digits[lead] == '0': inc lead
  if digits.len == 0 or (lead == digits.len - 1 and digits[lead] == '0'):
    return RtFmtDigits(d: "0", e: 1)
  result.d = digits[lead .. ^1]
  result.e = pointAt + exp - lead

# Keeps the first `keep` significant digits, rounding half up.
proc rtFmtRound(x: RtFmtDigits, keep: int): RtFmtDigits =
  if x.d == "0" or keep >= x.d.len: return x
  if keep < 0: return RtFmtDigits(d: "0", e: 1)
  if keep == 0:
    return (if x.d[0] >= '5': RtFmtDigits(d: "1", e: x.e + 1) else: RtFmtDigits(d: "0", e: 1))
  result = RtFmtDigits(d: x.d[0 ..< keep], e: x.e)
  if x.d[keep] >= '5':
    var k = keep - 1
    while k >= 0 and result.d[k] == '9':
      result.d[k] = '0'
      dec k
    if k < 0:
      result.d = "1" & result.d
      result.d.setLen(keep)
      inc result.e
    else:
      result.d[k] = char(ord(result.d[k]) + 1)

proc rtFmtDigitAt(x: RtFmtDigits, idx: int): char {.inline.} =
  if idx >= 0 and idx < x.d.len: x.d[idx] else: '0'

# Plain notation with p digits after the point.
proc rtFmtFixed(x0: RtFmtDigits, p: int, alternate: bool): string =
  let x = (if x0.d == "0": x0 else: rtFmtRound(x0, x0.e + p))
  if x.d == "0" or x.e <= 0:
    result = "0"
  else:
    for idx in 0 ..< x.e: result.add rtFmtDigitAt(x, idx)
  if x.d == "0":
    if p > 0:
      result.add '.'
      for _ in 0 ..< p: result.add '0'
  elif p > 0:
    result.add '.'
    for idx in x.e ..< x.e + p: result.add rtFmtDigitAt(x, idx)
  if p == 0 and alternate: result.add '.'

# Scientific notation: the mantissa with p digits after the point, and the
# exponent's sign and at least two digits.
proc rtFmtScientific(x0: RtFmtDigits, p: int, alternate: bool, mant, exp: var string) =
  let x = rtFmtRound(x0, p + 1)
  mant = $rtFmtDigitAt(x, 0)
  if p > 0:
    mant.add '.'
    for idx in 1 .. p: mant.add rtFmtDigitAt(x, idx)
  elif alternate:
    mant.add '.'
  let e = (if x.d == "0": 0 else: x.e - 1)
  exp = (if e < 0: "-" else: "+")
  let digits = $abs(e)
  if digits.len < 2: exp.add '0'
  exp.add digits

# ---------------------------------------------------------------- conversions

proc rtFmtConversionError(conv: char, arg: RtFmtArg) {.noreturn.} =
  rtHostThrow("IllegalFormatConversionException", conv & " != " & arg.className)

proc rtFmtFloatDigits(buf: var string, x: RtFmtDigits, neg: bool, directive: RtFmtDirective) =
  var s = ""
  rtFmtLeadingSign(s, neg, directive)
  case directive.conv
  of 'f':
    let p = (if directive.precision < 0: 6 else: directive.precision)
    rtFmtMagnitude(s, rtFmtFixed(x, p, rffAlternate in directive.flags), directive,
                   rtFmtAdjustWidth(directive.width, directive, neg))
  of 'e':
    let p = (if directive.precision < 0: 6 else: directive.precision)
    var mant, exp: string
    rtFmtScientific(x, p, rffAlternate in directive.flags, mant, exp)
    let w = (if directive.width >= 0: rtFmtAdjustWidth(directive.width - exp.len - 1, directive, neg) else: -1)
    rtFmtMagnitude(s, mant, directive, w)
    s.add(if rffUpper in directive.flags: 'E' else: 'e')
    s.add exp
  else:
    # %g: scientific when the rounded value is below 10^-4 or reaches
    # 10^precision, plain otherwise, with precision significant digits.
    let p = (if directive.precision < 0: 6 elif directive.precision == 0: 1 else: directive.precision)
    let r = rtFmtRound(x, p)
    let e10 = (if r.d == "0": 0 else: r.e - 1)
    if r.d != "0" and (e10 < -4 or e10 >= p):
      var mant, exp: string
      rtFmtScientific(x, p - 1, false, mant, exp)
      let w = (if directive.width >= 0: rtFmtAdjustWidth(directive.width - exp.len - 1, directive, neg) else: -1)
      rtFmtMagnitude(s, mant, directive, w)
      s.add(if rffUpper in directive.flags: 'E' else: 'e')
      s.add exp
    else:
      let decimals = (if r.d == "0": p - 1 else: p - (e10 + 1))
      rtFmtMagnitude(s, rtFmtFixed(x, decimals, false), directive, rtFmtAdjustWidth(directive.width, directive, neg))
  if neg and rffParen in directive.flags: s.add ')'
  rtFmtJustify(buf, s, directive)

# Double.toHexString, with the mantissa cut to `precision` hex digits.
proc rtFmtHexFloat(f: float64, precision: int, upper: bool): string =
  let bits = cast[uint64](f)
  let neg = (bits shr 63) != 0
  let expBits = int((bits shr 52) and 0x7FF)
  var mant = bits and 0xF_FFFF_FFFF_FFFF'u64
  if neg: result.add '-'
  if f == 0:
    result.add "0x0.0p0"
  else:
    let sub = expBits == 0
    var digits = 13
    if precision >= 0 and precision < 13:
      # Round half up at the kept digit, carrying into the leading digit.
      let drop = 4 * (13 - precision)
      let half = 1'u64 shl (drop - 1)
      var full = mant or (if sub: 0'u64 else: 1'u64 shl 52)
      full = (full + half) shr drop
      digits = precision
      mant = full and ((1'u64 shl (4 * precision)) - 1)
      let lead = full shr (4 * precision)
      result.add "0x" & $lead & "."
    else:
      result.add(if sub: "0x0." else: "0x1.")
    var hex = ""
    for k in countdown(digits - 1, 0):
      hex.add "0123456789abcdef"[int((mant shr (4 * k)) and 0xF)]
    if precision < 0:
      while hex.len > 1 and hex[^1] == '0': hex.setLen(hex.len - 1)
    elif precision > 13:
      for _ in 13 ..< precision: hex.add '0'
    if hex.len == 0: hex = "0"
    result.add hex
    result.add "p" & $(if sub: -1022 else: expBits - 1023)
  if upper: result = rtStrUpper(result)

proc rtFmtFloat(buf: var string, arg: RtFmtArg, directive: RtFmtDirective) =
  case arg.kind
  of rtfaDouble:
    let v = arg.f
    if v != v:
      rtFmtJustify(buf, (if rffUpper in directive.flags: "NAN" else: "NaN"), directive)
      return
    let neg = v < 0 or (v == 0 and 1 / v < 0)
    if directive.conv == 'a':
      var s = rtFmtHexFloat(v, directive.precision, rffUpper in directive.flags)
      if v == Inf or v == NegInf: s = (if neg: "-" else: "") & (if rffUpper in directive.flags: "INFINITY" else: "Infinity")
      elif not neg:
        if rffPlus in directive.flags: s = "+" & s
        elif rffSpace in directive.flags: s = " " & s
      if rffZero in directive.flags and directive.width > s.len:
        let at = (if s[0] in {'-', '+', ' '}: 1 else: 0) + 2
        var zeros = newString(directive.width - s.len)
        for k in 0 ..< zeros.len: zeros[k] = '0'
        s.insert(zeros, at)
      rtFmtJustify(buf, s, directive)
      return
    if v == Inf or v == NegInf:
      var s = ""
      rtFmtLeadingSign(s, neg, directive)
      s.add(if rffUpper in directive.flags: "INFINITY" else: "Infinity")
      if neg and rffParen in directive.flags: s.add ')'
      rtFmtJustify(buf, s, directive)
      return
    rtFmtFloatDigits(buf, rtFmtShortestDigits(v), neg, directive)
  of rtfaDecimal:
    if directive.conv == 'a': rtFmtConversionError('a', arg)
    var neg = false
    let x = rtFmtDecimalDigits(arg.text, neg)
    rtFmtFloatDigits(buf, x, neg, directive)
  else:
    rtFmtConversionError(directive.conv, arg)

proc rtFmtToBase(u: uint64, shift: int): string =
  if u == 0: return "0"
  var v = u
  let mask = (1'u64 shl shift) - 1
  while v != 0:
    result.insert $"0123456789abcdef"[int(v and mask)], 0
    v = v shr shift

proc rtBigDecimalToBase(digits: string, base: int): string

proc rtFmtInteger(buf: var string, arg: RtFmtArg, directive: RtFmtDirective) =
  var s = ""
  case arg.kind
  of rtfaLong:
    let v = arg.i
    if directive.conv == 'd':
      let neg = v < 0
      var digits = $v
      if neg: digits = digits[1 .. ^1]
      rtFmtLeadingSign(s, neg, directive)
      rtFmtMagnitude(s, digits, directive, rtFmtAdjustWidth(directive.width, directive, neg))
      if neg and rffParen in directive.flags: s.add ')'
    else:
      rtFmtBadFlags(directive, [rffParen, rffSpace, rffPlus])
      var digits = rtFmtToBase(cast[uint64](v), (if directive.conv == 'x': 4 else: 3))
      if rffUpper in directive.flags: digits = rtStrUpper(digits)
      var prefix = ""
      if rffAlternate in directive.flags:
        prefix = (if directive.conv == 'o': "0" elif rffUpper in directive.flags: "0X" else: "0x")
      s.add prefix
      if rffZero in directive.flags:
        for _ in 0 ..< directive.width - prefix.len - digits.len: s.add '0'
      s.add digits
  of rtfaBigInteger:
    var neg = false
    var digits = arg.text
    if digits.len > 0 and digits[0] == '-':
      neg = true
      digits = digits[1 .. ^1]
    if directive.conv != 'd':
      digits = rtBigDecimalToBase(digits, (if directive.conv == 'x': 16 else: 8))
      if rffUpper in directive.flags: digits = rtStrUpper(digits)
    rtFmtLeadingSign(s, neg, directive)
    if rffAlternate in directive.flags:
      s.add(if directive.conv == 'o': "0" elif rffUpper in directive.flags: "0X" else: "0x")
    rtFmtMagnitude(s, digits, directive, rtFmtAdjustWidth(directive.width, directive, neg))
    if neg and rffParen in directive.flags: s.add ')'
  else:
    rtFmtConversionError(directive.conv, arg)
  rtFmtJustify(buf, s, directive)

# Decimal digits of a non-negative integer in base 8 or 16, by repeated
# division of the digit string.
proc rtBigDecimalToBase(digits: string, base: int): string =
  var num = digits
  while num.len > 0 and not (num.len == 1 and num[0] == '0'):
    var rem = 0
    var q = ""
    for ch in num:
      let cur = rem * 10 + ord(ch) - ord('0')
      let d = cur div base
      rem = cur mod base
      if q.len > 0 or d > 0: q.add char(ord('0') + d)
    result.insert $"0123456789abcdef"[rem], 0
    num = q
  if result.len == 0: result = "0"

proc rtFmtHashHex(h: int32): string =
  rtFmtToBase(uint64(cast[uint32](h)), 4)

# Java's hashCode of the kinds it computes itself.
proc rtFmtJavaHash(arg: RtFmtArg): int32 =
  case arg.kind
  of rtfaLong: cast[int32](uint32(cast[uint64](arg.i) xor (cast[uint64](arg.i) shr 32)))
  of rtfaDouble:
    let bits = (if arg.f != arg.f: 0x7ff8000000000000'u64 else: cast[uint64](arg.f))
    cast[int32](uint32((bits xor (bits shr 32)) and 0xFFFF_FFFF'u64))
  of rtfaBool: (if arg.b: 1231 else: 1237)
  of rtfaChar: arg.c
  of rtfaString:
    var h = 0'u32
    var i = 0
    while i < arg.text.len:
      var next = 0
      let cp = rtU8At(arg.text, i, next)
      if cp > 0xFFFF:
        h = h * 31 + uint32(0xD800 + ((cp - 0x10000) shr 10))
        h = h * 31 + uint32(0xDC00 + ((cp - 0x10000) and 0x3FF))
      else:
        h = h * 31 + uint32(cp)
      i = next
    cast[int32](h)
  else: arg.hash

proc rtFmtOne(buf: var string, arg: RtFmtArg, directive: RtFmtDirective) =
  if arg.kind == rtfaNil and directive.conv notin {'b'}:
    rtFmtJustify(buf, rtFmtUpper("null", directive), directive)
    return
  case directive.conv
  of 's':
    if rffAlternate in directive.flags: rtFmtMismatch(rffAlternate, 's')
    var s = arg.text
    if directive.precision >= 0: s = rtFmtTruncate(s, directive.precision)
    rtFmtJustify(buf, rtFmtUpper(s, directive), directive)
  of 'b':
    let v = (case arg.kind
             of rtfaNil: false
             of rtfaBool: arg.b
             else: true)
    var s = (if v: "true" else: "false")
    if directive.precision >= 0: s = rtFmtTruncate(s, directive.precision)
    rtFmtJustify(buf, rtFmtUpper(s, directive), directive)
  of 'h':
    var s = rtFmtHashHex(rtFmtJavaHash(arg))
    if directive.precision >= 0: s = rtFmtTruncate(s, directive.precision)
    rtFmtJustify(buf, rtFmtUpper(s, directive), directive)
  of 'c':
    if arg.kind != rtfaChar:
      rtFmtConversionError('c', arg)
    var s = ""
    s.rtU8Add arg.c
    rtFmtJustify(buf, rtFmtUpper(s, directive), directive)
  of 'd', 'o', 'x': rtFmtInteger(buf, arg, directive)
  of 'e', 'f', 'g', 'a': rtFmtFloat(buf, arg, directive)
  else: discard

## String.format(fmt, args): raises RtHostError with the exception and the
## message that Java's Formatter gives.
proc rtJavaFormat*(fmt: string, args: openArray[RtFmtArg]): string =
  let directives = rtFmtParse(fmt)
  var last = -1                         # the argument a '<' refers to
  var ordinary = -1                     # the last argument taken in order
  for directive in directives:
    if directive.conv == '\0':
      result.add directive.text
      continue
    case directive.conv
    of '%':
      rtFmtJustify(result, "%", directive)
      continue
    of 'n':
      result.add '\n'
      continue
    else: discard
    var k: int
    if directive.index == -1:
      k = last
    elif directive.index == 0:
      inc ordinary
      k = ordinary
    else:
      k = directive.index - 1
    if k < 0 or k >= args.len:
      rtHostThrow("MissingFormatArgumentException", "Format specifier '" & rtFmtDirectiveText(directive) & "'")
    last = k
    rtFmtOne(result, args[k], directive)
