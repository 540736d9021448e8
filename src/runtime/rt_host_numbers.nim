# Part of pellux_runtime.nim (joined to it by `include`): the number parsing
# of Java's Long, Integer and Double classes, with their NumberFormatException
# messages, and java.lang.Math with the results Java gives and the overloads
# that Clojure's reflection picks among.

# Needs rt_host_errors and rt_chars (included before it).

# ---------------------------------------------------------------- parsing

proc rtNumberFormat(s: string, radix: int) {.noreturn.} =
  var msg = "For input string: \"" & s & "\""
  if radix != 10: msg.add " under radix " & $radix
  rtHostThrow("NumberFormatException", msg)

## Long.parseLong and Integer.parseInt (lo..hi is the type's range). Digits
## are every character that Character.digit takes, as in Java: the
## Arabic-Indic "٣" is 3.
proc rtJavaParseInteger*(s: string, radix: int, lo, hi: int64): int64 =
  if radix < 2:
    rtHostThrow("NumberFormatException", "radix " & $radix & " less than Character.MIN_RADIX")
  if radix > 36:
    rtHostThrow("NumberFormatException", "radix " & $radix & " greater than Character.MAX_RADIX")
  if s.len == 0: rtNumberFormat(s, radix)
  var i = 0
  var negative = false
  if s[0] < '0':
    if s[0] == '-': negative = true
    elif s[0] != '+': rtNumberFormat(s, radix)
    if s.len == 1: rtNumberFormat(s, radix)
    i = 1
  # Accumulate negatively, as Java does, so that the most negative value fits.
  let limit = (if negative: lo else: -hi)
  let multmin = limit div radix
  var acc = 0'i64
  while i < s.len:
    var next = 0
    let cp = rtU8At(s, i, next)
    # A character beyond U+FFFF is two UTF-16 units, neither of them a digit.
    let digit = (if cp > 0xFFFF: -1 else: rtCpDigit(cp, radix))
    if digit < 0 or acc < multmin: rtNumberFormat(s, radix)
    acc *= radix
    if acc < limit + digit: rtNumberFormat(s, radix)
    acc -= digit
    i = next
  if negative: acc else: -acc

proc rtHostStrtod(s: cstring, endp: pointer): cdouble {.importc: "strtod", header: "<stdlib.h>".}

proc rtIsHexDigit(c: char): bool {.inline.} = c in {'0'..'9', 'a'..'f', 'A'..'F'}

# Whether t (already trimmed) is in the grammar of Double.valueOf; sets
# `body` to the part strtod reads (without a trailing type letter).
proc rtJavaDoubleSyntax(t: string, body: var string): bool =
  var i = 0
  if i < t.len and t[i] in {'+', '-'}: inc i
  let rest = t[i .. ^1]
  if rest == "NaN" or rest == "Infinity":
    body = t
    return true
  if rest.len >= 2 and rest[0] == '0' and rest[1] in {'x', 'X'}:
    var j = i + 2
    var digits = 0
    while j < t.len and rtIsHexDigit(t[j]): (inc j; inc digits)
    if j < t.len and t[j] == '.':
      inc j
      while j < t.len and rtIsHexDigit(t[j]): (inc j; inc digits)
    if digits == 0 or j >= t.len or t[j] notin {'p', 'P'}: return false
    inc j
    if j < t.len and t[j] in {'+', '-'}: inc j
    let expStart = j
    while j < t.len and t[j] in {'0'..'9'}: inc j
    if j == expStart: return false
    body = t[0 ..< j]
    if j < t.len and t[j] in {'f', 'F', 'd', 'D'}: inc j
    return j == t.len
  var j = i
  var digits = 0
  while j < t.len and t[j] in {'0'..'9'}: (inc j; inc digits)
  if j < t.len and t[j] == '.':
    inc j
    while j < t.len and t[j] in {'0'..'9'}: (inc j; inc digits)
  if digits == 0: return false
  if j < t.len and t[j] in {'e', 'E'}:
    inc j
    if j < t.len and t[j] in {'+', '-'}: inc j
    let expStart = j
    while j < t.len and t[j] in {'0'..'9'}: inc j
    if j == expStart: return false
  body = t[0 ..< j]
  if j < t.len and t[j] in {'f', 'F', 'd', 'D'}: inc j
  j == t.len

## Double.parseDouble (and Double.valueOf): surrounding characters up to
## ' ' are ignored; "1.5f", "0x1.8p1", "Infinity" are doubles.
proc rtJavaParseDouble*(s: string): float64 =
  var a = 0
  var b = s.len
  while a < b and s[a] <= ' ': inc a
  while b > a and s[b - 1] <= ' ': dec b
  if a == b: rtHostThrow("NumberFormatException", "empty String")
  let t = s[a ..< b]
  var body = ""
  if not rtJavaDoubleSyntax(t, body): rtNumberFormat(s, 10)
  let rest = (if body[0] in {'+', '-'}: body[1 .. ^1] else: body)
  let neg = body[0] == '-'
  if rest == "NaN": return NaN
  if rest == "Infinity": return (if neg: NegInf else: Inf)
  float64(rtHostStrtod(cstring(body), nil))

## parse-boolean's reading of its string: true, false, or neither.
proc rtParseBooleanText*(s: string): int =
  if s == "true": 1 elif s == "false": 0 else: -1

# ---------------------------------------------------------------- Math

## Math.round(double): the closest long, ties towards positive infinity,
## computed on the bits as Java does (0.49999999999999994 rounds to 0).
proc rtJavaRound*(a: float64): int64 =
  let bits = cast[int64](a)
  let biasedExp = (bits and 0x7FF0_0000_0000_0000'i64) shr 52
  let shift = (52 - 1 + 1023) - biasedExp
  if (shift and -64) == 0:
    var r = (bits and 0x000F_FFFF_FFFF_FFFF'i64) or 0x0010_0000_0000_0000'i64
    if bits < 0: r = -r
    ((r shr shift) + 1) shr 1
  elif a != a: 0
  elif a >= 9.223372036854775807e18: high(int64)
  elif a <= -9.223372036854775808e18: low(int64)
  else: int64(a)

proc rtHostFloor(x: cdouble): cdouble {.importc: "floor", header: "<math.h>".}
proc rtHostCeil(x: cdouble): cdouble {.importc: "ceil", header: "<math.h>".}
proc rtHostRint(x: cdouble): cdouble {.importc: "rint", header: "<math.h>".}
proc rtHostPow(x, y: cdouble): cdouble {.importc: "pow", header: "<math.h>".}
proc rtHostSqrt(x: cdouble): cdouble {.importc: "sqrt", header: "<math.h>".}
proc rtHostExp(x: cdouble): cdouble {.importc: "exp", header: "<math.h>".}
proc rtHostExpm1(x: cdouble): cdouble {.importc: "expm1", header: "<math.h>".}
proc rtHostLog(x: cdouble): cdouble {.importc: "log", header: "<math.h>".}
proc rtHostLog10(x: cdouble): cdouble {.importc: "log10", header: "<math.h>".}
proc rtHostLog1p(x: cdouble): cdouble {.importc: "log1p", header: "<math.h>".}
proc rtHostSin(x: cdouble): cdouble {.importc: "sin", header: "<math.h>".}
proc rtHostCos(x: cdouble): cdouble {.importc: "cos", header: "<math.h>".}
proc rtHostTan(x: cdouble): cdouble {.importc: "tan", header: "<math.h>".}
proc rtHostAsin(x: cdouble): cdouble {.importc: "asin", header: "<math.h>".}
proc rtHostAcos(x: cdouble): cdouble {.importc: "acos", header: "<math.h>".}
proc rtHostAtan(x: cdouble): cdouble {.importc: "atan", header: "<math.h>".}
proc rtHostAtan2(y, x: cdouble): cdouble {.importc: "atan2", header: "<math.h>".}
proc rtHostSinh(x: cdouble): cdouble {.importc: "sinh", header: "<math.h>".}
proc rtHostCosh(x: cdouble): cdouble {.importc: "cosh", header: "<math.h>".}
proc rtHostTanh(x: cdouble): cdouble {.importc: "tanh", header: "<math.h>".}
proc rtHostHypot(x, y: cdouble): cdouble {.importc: "hypot", header: "<math.h>".}
proc rtHostNextafter(x, y: cdouble): cdouble {.importc: "nextafter", header: "<math.h>".}

proc rtHiWord(x: float64): int32 {.inline.} = cast[int32](cast[uint64](x) shr 32)

proc rtWithHiWord(x: float64, hi: int32): float64 {.inline.} =
  cast[float64]((cast[uint64](x) and 0xFFFF_FFFF'u64) or (uint64(cast[uint32](hi)) shl 32))

proc rtWithLoWord(x: float64, lo: uint32): float64 {.inline.} =
  cast[float64]((cast[uint64](x) and 0xFFFF_FFFF_0000_0000'u64) or uint64(lo))

## Math.cbrt is fdlibm's (Java's StrictMath): C's cbrt is a unit in the last
## place off for some perfect cubes (27 gives 3.0000000000000004).
proc rtJavaCbrt*(x0: float64): float64 =
  var x = x0
  if x == 0.0 or x != x or x == Inf or x == NegInf: return x
  let sign = (if x < 0.0: -1.0 else: 1.0)
  x = abs(x)
  var t = 0.0
  if x < 2.2250738585072014e-308:
    t = 18014398509481984.0 * x           # 2^54 * x
    t = rtWithHiWord(t, rtHiWord(t) div 3 + 696219795'i32)
  else:
    t = rtWithHiWord(t, rtHiWord(x) div 3 + 715094163'i32)
  var r = t * t / x
  var s = 0.5428571428571428 + r * t
  t *= 0.35714285714285715 + 1.6071428571428572 / (s + 1.4142857142857144 + -0.7053061224489796 / s)
  t = rtWithLoWord(t, 0)
  t = rtWithHiWord(t, rtHiWord(t) + 1)
  s = t * t
  r = x / s
  let w = t + t
  r = (r - t) / (w + r)
  t = t + t * r
  sign * t

## Math.pow: C's pow except where Java's Math.pow differs: a NaN
## exponent gives NaN (C: pow(1, NaN) is 1), and so does 1 or -1 to an
## infinite power (C: 1).
proc rtJavaPow*(x, y: float64): float64 =
  if y != y: return NaN
  if y == 0: return 1.0
  if (x == 1.0 or x == -1.0) and (y == Inf or y == NegInf): return NaN
  if x == 1.0: return 1.0
  float64(rtHostPow(x, y))

proc rtJavaSignum*(x: float64): float64 =
  if x != x or x == 0: x elif x > 0: 1.0 else: -1.0

# Math.max and Math.min on doubles: NaN wins, and -0.0 is below 0.0.
proc rtJavaMaxD*(a, b: float64): float64 =
  if a != a: a
  elif a == 0 and b == 0: (if cast[int64](a) < 0: b else: a)
  elif a >= b: a
  else: b

proc rtJavaMinD*(a, b: float64): float64 =
  if a != a: a
  elif a == 0 and b == 0: (if cast[int64](a) < 0: a else: b)
  elif a <= b: a
  else: b

proc rtJavaUlp*(x: float64): float64 =
  let a = abs(x)
  if a != a: return a
  if a == Inf: return Inf
  if a == 1.7976931348623157e308: return a - float64(rtHostNextafter(a, 0.0))
  float64(rtHostNextafter(a, Inf)) - a

type
  RtHostNumKind* = enum rthnLong, rthnDouble, rthnOther

  ## A number as a static host method sees it: a long, a double, or another
  ## Number (a ratio, a big integer, a big decimal) known by its double
  ## value, as Clojure's reflector converts one for a double parameter.
  RtHostNum* = object
    kind*: RtHostNumKind
    i*: int64
    f*: float64

proc rtHostLong*(i: int64): RtHostNum = RtHostNum(kind: rthnLong, i: i)
proc rtHostDouble*(f: float64): RtHostNum = RtHostNum(kind: rthnDouble, f: f)

proc rtHostAsDouble(n: RtHostNum): float64 =
  if n.kind == rthnLong: float64(n.i) else: n.f

proc rtNoMatchingMethod(name: string, argc: int) {.noreturn.} =
  rtHostThrow("IllegalArgumentException",
              "No matching method " & name & " found taking " & $argc & " args")

proc rtLongOverflow() {.noreturn.} =
  rtHostThrow("ArithmeticException", "long overflow")

proc rtHostAddOvf(a, b: int64, r: var int64): bool {.importc: "__builtin_add_overflow", nodecl.}
proc rtHostSubOvf(a, b: int64, r: var int64): bool {.importc: "__builtin_sub_overflow", nodecl.}
proc rtHostMulOvf(a, b: int64, r: var int64): bool {.importc: "__builtin_mul_overflow", nodecl.}

proc rtJavaFloorDiv(a, b: int64): int64 =
  if b == 0: rtHostThrow("ArithmeticException", "/ by zero")
  if a == low(int64) and b == -1: return a
  var q = a div b
  if (a mod b != 0) and ((a < 0) != (b < 0)): dec q
  q

proc rtJavaFloorMod(a, b: int64): int64 =
  if b == 0: rtHostThrow("ArithmeticException", "/ by zero")
  if b == -1: return 0
  let m = a mod b
  if m != 0 and ((m < 0) != (b < 0)): m + b else: m

## The static methods of java.lang.Math by name, with the arity and the
## argument kinds of Clojure's reflective call: a method that Java declares
## once (sqrt(double)) converts any number; one declared for several
## primitive types (abs, max, round, signum) must find its exact kinds, or
## the call fails as Clojure's does. Returns false for a name or arity that
## Math does not have.
proc rtMathStatic*(name: string, args: openArray[RtHostNum], res: var RtHostNum): bool =
  let n = args.len
  template d(k: int): float64 = rtHostAsDouble(args[k])
  template allKind(want: RtHostNumKind): bool =
    (block:
      var ok = true
      for a in args: ok = ok and a.kind == want
      ok)
  template one(body: untyped) =
    if n != 1: return false
    res = rtHostDouble(body)
    return true
  template two(body: untyped) =
    if n != 2: return false
    res = rtHostDouble(body)
    return true
  case name
  of "sqrt": one(float64(rtHostSqrt(d(0))))
  of "cbrt": one(rtJavaCbrt(d(0)))
  of "exp": one(float64(rtHostExp(d(0))))
  of "expm1": one(float64(rtHostExpm1(d(0))))
  of "log": one(float64(rtHostLog(d(0))))
  of "log10": one(float64(rtHostLog10(d(0))))
  of "log1p": one(float64(rtHostLog1p(d(0))))
  of "sin": one(float64(rtHostSin(d(0))))
  of "cos": one(float64(rtHostCos(d(0))))
  of "tan": one(float64(rtHostTan(d(0))))
  of "asin": one(float64(rtHostAsin(d(0))))
  of "acos": one(float64(rtHostAcos(d(0))))
  of "atan": one(float64(rtHostAtan(d(0))))
  of "sinh": one(float64(rtHostSinh(d(0))))
  of "cosh": one(float64(rtHostCosh(d(0))))
  of "tanh": one(float64(rtHostTanh(d(0))))
  of "floor": one(float64(rtHostFloor(d(0))))
  of "ceil": one(float64(rtHostCeil(d(0))))
  of "rint": one(float64(rtHostRint(d(0))))
  of "toRadians": one(d(0) * 0.017453292519943295)
  of "toDegrees": one(d(0) * 57.29577951308232)
  of "atan2": two(float64(rtHostAtan2(d(0), d(1))))
  of "hypot": two(float64(rtHostHypot(d(0), d(1))))
  of "pow": two(rtJavaPow(d(0), d(1)))
  of "random": discard
  of "round", "signum", "ulp":
    if n != 1: return false
    if args[0].kind != rthnDouble: rtNoMatchingMethod(name, n)
    res = (case name
           of "round": rtHostLong(rtJavaRound(args[0].f))
           of "signum": rtHostDouble(rtJavaSignum(args[0].f))
           else: rtHostDouble(rtJavaUlp(args[0].f)))
    return true
  of "abs":
    if n != 1: return false
    case args[0].kind
    of rthnLong: res = rtHostLong(if args[0].i < 0: 0'i64 -% args[0].i else: args[0].i)
    of rthnDouble: res = rtHostDouble(abs(args[0].f))
    of rthnOther: rtNoMatchingMethod(name, n)
    return true
  of "max", "min":
    if n != 2: return false
    if allKind(rthnLong):
      res = rtHostLong(if name == "max": max(args[0].i, args[1].i) else: min(args[0].i, args[1].i))
    elif allKind(rthnDouble):
      res = rtHostDouble(if name == "max": rtJavaMaxD(args[0].f, args[1].f) else: rtJavaMinD(args[0].f, args[1].f))
    else:
      rtNoMatchingMethod(name, n)
    return true
  of "floorDiv", "floorMod", "addExact", "subtractExact", "multiplyExact":
    if n != 2: return false
    if not allKind(rthnLong): rtNoMatchingMethod(name, n)
    let a = args[0].i
    let b = args[1].i
    var r: int64
    case name
    of "floorDiv": r = rtJavaFloorDiv(a, b)
    of "floorMod": r = rtJavaFloorMod(a, b)
    of "addExact":
      if rtHostAddOvf(a, b, r): rtLongOverflow()
    of "subtractExact":
      if rtHostSubOvf(a, b, r): rtLongOverflow()
    else:
      if rtHostMulOvf(a, b, r): rtLongOverflow()
    res = rtHostLong(r)
    return true
  of "negateExact", "incrementExact", "decrementExact":
    if n != 1: return false
    if args[0].kind != rthnLong: rtNoMatchingMethod(name, n)
    let a = args[0].i
    var r: int64
    let over =
      case name
      of "negateExact": rtHostSubOvf(0, a, r)
      of "incrementExact": rtHostAddOvf(a, 1, r)
      else: rtHostSubOvf(a, 1, r)
    if over: rtLongOverflow()
    res = rtHostLong(r)
    return true
  else: discard
  false

## The numeric constants of the host classes that programs name.
proc rtHostConstant*(name: string, res: var RtHostNum): bool =
  res = (case name
    of "Math/PI": rtHostDouble(3.141592653589793)
    of "Math/E": rtHostDouble(2.718281828459045)
    of "Long/MAX_VALUE": rtHostLong(high(int64))
    of "Long/MIN_VALUE": rtHostLong(low(int64))
    of "Integer/MAX_VALUE": rtHostLong(2147483647)
    of "Integer/MIN_VALUE": rtHostLong(-2147483648)
    of "Short/MAX_VALUE": rtHostLong(32767)
    of "Short/MIN_VALUE": rtHostLong(-32768)
    of "Byte/MAX_VALUE": rtHostLong(127)
    of "Byte/MIN_VALUE": rtHostLong(-128)
    of "Double/MAX_VALUE": rtHostDouble(1.7976931348623157e308)
    of "Double/MIN_VALUE": rtHostDouble(4.9e-324)
    of "Double/POSITIVE_INFINITY": rtHostDouble(Inf)
    of "Double/NEGATIVE_INFINITY": rtHostDouble(NegInf)
    of "Double/NaN": rtHostDouble(NaN)
    else: return false)
  true
