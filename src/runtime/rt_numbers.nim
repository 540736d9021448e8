# Part of pellux_runtime.nim (joined to it by `include`): the numbers,
# long, bigint, ratio, BigDecimal and double, with the contagion, overflow
# and results of clojure.lang.Numbers.

proc rtOvfAdd(a, b: int64, r: var int64): bool {.importc: "__builtin_add_overflow", nodecl.}
proc rtOvfSub(a, b: int64, r: var int64): bool {.importc: "__builtin_sub_overflow", nodecl.}
proc rtOvfMul(a, b: int64, r: var int64): bool {.importc: "__builtin_mul_overflow", nodecl.}

proc rtBigVal(b: sink RtBig): RtVal = RtVal(kind: rtkBig, big: RtBigRef(val: b))
proc rtRatioVal(n, d: sink RtBig): RtVal = RtVal(kind: rtkRatio, rat: RtRatio(num: n, den: d))
proc rtDecVal(u: sink RtBig, scale: int): RtVal = RtVal(kind: rtkDecimal, dec: RtDecimal(unscaled: u, scale: scale))

# A bigint (printed with N) from decimal digits with an optional sign.
proc rtBigInt*(digits: string): RtVal = rtBigVal(rtbFromDigits(digits))

# A ratio literal from its reduced parts (den > 1), as decimal texts; the
# numerator may carry a sign.
proc rtRatioLit*(num, den: string): RtVal = rtRatioVal(rtbFromDigits(num), rtbFromDigits(den))

# A BigDecimal literal from its text without the M: digits with an
# optional sign, point and exponent ("1.50", "-2", "1e3", "1.5E-7").
proc rtBigDec*(text: string): RtVal =
  var digits = ""
  var frac = 0
  var exp = 0
  var k = 0
  var seenPoint = false
  if k < text.len and (text[k] == '-' or text[k] == '+'):
    if text[k] == '-': digits.add '-'
    inc k
  while k < text.len and text[k] notin {'e', 'E'}:
    if text[k] == '.': seenPoint = true
    else:
      digits.add text[k]
      if seenPoint: inc frac
    inc k
  if k < text.len:
    inc k
    var eneg = false
    if k < text.len and (text[k] == '-' or text[k] == '+'):
      eneg = text[k] == '-'
      inc k
    while k < text.len:
      exp = exp * 10 + (ord(text[k]) - ord('0'))
      inc k
    if eneg: exp = -exp
  rtDecVal(rtbFromDigits(digits), frac - exp)

# Numeric contagion: long < bigint < ratio < BigDecimal < double.
const rtRankLong = 0
const rtRankBig = 1
const rtRankRatio = 2
const rtRankDec = 3
const rtRankDouble = 4

proc rtRank(v: RtVal, pos: RtPos): int {.inline.} =
  case v.kind
  of rtkInt: rtRankLong
  of rtkBig: rtRankBig
  of rtkRatio: rtRankRatio
  of rtkDecimal: rtRankDec
  of rtkFloat: rtRankDouble
  else: rtNotNumber(v, pos)

proc rtNumeric(v: RtVal): bool {.inline.} = v.kind in {rtkInt, rtkFloat, rtkBig, rtkRatio, rtkDecimal}

# Numbers finds both operands' kinds before it reads either (a nil is a
# NullPointerException then), and reads the first before the second.
proc rtPairRank(a, b: RtVal, pos: RtPos): int {.inline.} =
  if a.kind == rtkNil or b.kind == rtkNil: rtNotNumber(rtNil, pos)
  max(rtRank(a, pos), rtRank(b, pos))

proc rtIsZeroNum(v: RtVal): bool

# Division of every kind looks at the divisor first: its kind, then whether
# it is zero, and only then at the dividend.
proc rtDivisorFirst(a, b: RtVal, pos: RtPos): int =
  let rb = rtRank(b, pos)
  if rtIsZeroNum(b): rtThrow("ArithmeticException", "Divide by zero", pos)
  max(rtRank(a, pos), rb)

proc rtToBig(v: RtVal): RtBig =
  if v.kind == rtkInt: rtbFromInt(v.i) else: v.big.val

proc rtNumOf(v: RtVal): RtBig =
  if v.kind == rtkRatio: v.rat.num else: rtToBig(v)

proc rtDenOf(v: RtVal): RtBig =
  if v.kind == rtkRatio: v.rat.den else: rtbFromInt(1)

# A ratio's double goes through a 16-digit decimal quotient rounded half
# even, as Ratio.doubleValue does (so 2/3 is 0.6666666666666667).
proc rtRatioToFloat(num, den: RtBig): float64 =
  let neg = num.neg != den.neg
  var n = num.mag
  let d = den.mag
  # Scale n by 10 until the integer quotient has at least 17 digits.
  var scale = 0
  let ten = @[10'u32]
  var q, r: seq[uint32]
  rtbDivModMag(n, d, q, r)
  let limit = @[0x6FC1_0000'u32, 0x0023_86F2'u32] # 10^16
  while rtbCmpMag(q, limit) < 0:
    n = rtbMulMag(n, ten)
    inc scale
    rtbDivModMag(n, d, q, r)
  # Now q has >= 17 digits: reduce to exactly 16, rounding half even on
  # the dropped digits and the remainder.
  let digits = rtbToString(RtBig(mag: q))
  var drop = digits.len - 16
  var kept = digits[0 ..< 16]
  let firstDropped = digits[16]
  var restZero = r.len == 0
  for k in 17 ..< digits.len:
    if digits[k] != '0': restZero = false
  var roundUp = false
  if firstDropped > '5': roundUp = true
  elif firstDropped == '5':
    if not restZero: roundUp = true
    else: roundUp = (ord(kept[15]) - ord('0')) mod 2 == 1
  if roundUp:
    var k = 15
    while k >= 0:
      if kept[k] == '9':
        kept[k] = '0'
        dec k
      else:
        kept[k] = char(ord(kept[k]) + 1)
        break
    if k < 0:
      kept = "1" & kept[0 ..< 15]
      inc drop
  let exp10 = drop - scale
  let text = (if neg: "-" else: "") & kept & "e" & $exp10
  float64(rtStrtod(cstring(text), nil))

# ---------------------------------------------------------------- BigDecimal

proc rtNonTerminating(pos: RtPos) {.noreturn.} =
  rtThrow("ArithmeticException", "Non-terminating decimal expansion; no exact representable decimal result.", pos)

# BigDecimal.divide without a MathContext: the exact quotient, at the
# dividend's scale less the divisor's or, where that cannot hold it, the
# least scale that can; an endless expansion is an error.
proc rtDecDivide(ua: RtBig, sa: int, ub: RtBig, sb: int, u: var RtBig, scale: var int, pos: RtPos) =
  let preferred = sa - sb
  if rtbIsZero(ua):
    u = RtBig()
    scale = preferred
    return
  let g = rtbGcd(ua, ub)
  var d = rtbAbs(rtbQuot(ub, g)).mag
  var twos = 0
  var fives = 0
  var q: seq[uint32]
  while rtbDivSmall(d, 2, q) == 0:
    d = q
    inc twos
  while rtbDivSmall(d, 5, q) == 0:
    d = q
    inc fives
  if not (d.len == 1 and d[0] == 1): rtNonTerminating(pos)
  let k = max(twos, fives)
  u = rtbQuot(rtbMul(ua, rtbPow10(k)), ub)
  scale = preferred + k

# The operand as a BigDecimal: an integer at scale 0, a ratio divided out
# exactly (as Ratio.decimalValue does without a precision).
proc rtDecOf(v: RtVal, u: var RtBig, scale: var int, pos: RtPos) =
  case v.kind
  of rtkDecimal:
    u = v.dec.unscaled
    scale = v.dec.scale
  of rtkRatio: rtDecDivide(v.rat.num, 0, v.rat.den, 0, u, scale, pos)
  else:
    u = rtToBig(v)
    scale = 0

proc rtDecRescale(u: RtBig, by: int): RtBig =
  if by == 0: u else: rtbMul(u, rtbPow10(by))

# The two operands brought to one scale, the larger of theirs.
proc rtDecAligned(a, b: RtVal, ua, ub: var RtBig, scale: var int, pos: RtPos) =
  var sa, sb: int
  rtDecOf(a, ua, sa, pos)
  rtDecOf(b, ub, sb, pos)
  scale = max(sa, sb)
  ua = rtDecRescale(ua, scale - sa)
  ub = rtDecRescale(ub, scale - sb)

proc rtDecAdd(a, b: RtVal, negateB: bool, pos: RtPos): RtVal =
  var ua, ub: RtBig
  var scale: int
  rtDecAligned(a, b, ua, ub, scale, pos)
  rtDecVal((if negateB: rtbSub(ua, ub) else: rtbAdd(ua, ub)), scale)

proc rtDecMul(a, b: RtVal, pos: RtPos): RtVal =
  var ua, ub: RtBig
  var sa, sb: int
  rtDecOf(a, ua, sa, pos)
  rtDecOf(b, ub, sb, pos)
  rtDecVal(rtbMul(ua, ub), sa + sb)

proc rtDecDiv(a, b: RtVal, pos: RtPos): RtVal =
  var ua, ub, u: RtBig
  var sa, sb, scale: int
  rtDecOf(a, ua, sa, pos)
  rtDecOf(b, ub, sb, pos)
  rtDecDivide(ua, sa, ub, sb, u, scale, pos)
  rtDecVal(u, scale)

proc rtDecCompare(a, b: RtVal, pos: RtPos): int =
  var ua, ub: RtBig
  var scale: int
  rtDecAligned(a, b, ua, ub, scale, pos)
  rtbCmp(ua, ub)

# divideToIntegralValue: the quotient cut toward zero, at the preferred
# scale (the dividend's less the divisor's) where it has no more digits.
proc rtDecQuot(a, b: RtVal, pos: RtPos): RtVal =
  var ua, ub: RtBig
  var sa, sb: int
  rtDecOf(a, ua, sa, pos)
  rtDecOf(b, ub, sb, pos)
  let preferred = sa - sb
  # ua*10^-sa / (ub*10^-sb) = (ua*10^sb) / (ub*10^sa)
  var q = rtbQuot(rtDecRescale(ua, max(sb - sa, 0)), rtDecRescale(ub, max(sa - sb, 0)))
  if rtbIsZero(q): return rtDecVal(RtBig(), preferred)
  var scale = 0
  if preferred >= 0:
    q = rtDecRescale(q, preferred)
    scale = preferred
  else:
    var t: seq[uint32]
    while scale > preferred and rtbDivSmall(q.mag, 10, t) == 0:
      q.mag = t
      dec scale
  rtDecVal(q, scale)

proc rtDecToFloat(d: RtDecimal): float64 =
  let text = rtbToString(d.unscaled) & "e" & $(-d.scale)
  float64(rtStrtod(cstring(text), nil))

# BigDecimal.toString: plain digits while the exponent is small, otherwise
# one digit, the rest after a point, and E with its sign.
proc rtAddDecimal(buf: var string, d: RtDecimal) =
  let digits = rtbToString(rtbAbs(d.unscaled))
  if d.unscaled.neg: buf.add '-'
  let adjusted = -d.scale + (digits.len - 1)
  if d.scale == 0:
    buf.add digits
  elif d.scale > 0 and adjusted >= -6:
    if digits.len > d.scale:
      buf.add digits[0 ..< digits.len - d.scale]
      buf.add '.'
      buf.add digits[digits.len - d.scale .. ^1]
    else:
      buf.add "0."
      for _ in 0 ..< d.scale - digits.len: buf.add '0'
      buf.add digits
  else:
    buf.add digits[0]
    if digits.len > 1:
      buf.add '.'
      buf.add digits[1 .. ^1]
    if adjusted != 0:
      buf.add 'E'
      if adjusted > 0: buf.add '+'
      buf.add $adjusted

# Numbers.hasheq of a BigDecimal: the hashCode of its value with trailing
# zeros stripped, so that 1.5M and 1.50M hash alike.
proc rtDecHash(d: RtDecimal): uint32 =
  if rtbIsZero(d.unscaled): return 0
  var u = d.unscaled
  var scale = d.scale
  var t: seq[uint32]
  while rtbDivSmall(u.mag, 10, t) == 0:
    u.mag = t
    dec scale
  31'u32 * rtbJavaHash(u) + cast[uint32](int32(scale))

proc rtToFloat(v: RtVal): float64 =
  case v.kind
  of rtkInt: float64(v.i)
  of rtkBig: rtbToFloat(v.big.val)
  of rtkRatio: rtRatioToFloat(v.rat.num, v.rat.den)
  of rtkDecimal: rtDecToFloat(v.dec)
  of rtkFloat: v.f
  else: 0.0

# num/den reduced, as Numbers.divide(BigInteger, BigInteger): a whole
# result is a bigint, never a long.
proc rtRatioOf(num, den: RtBig, pos: RtPos): RtVal =
  if rtbIsZero(den): rtThrow("ArithmeticException", "Divide by zero", pos)
  let g = rtbGcd(num, den)
  if rtbIsZero(g): return rtBigVal(RtBig())
  var n = rtbQuot(num, g)
  var d = rtbQuot(den, g)
  if d.neg:
    n = rtbNeg(n)
    d = rtbNeg(d)
  if rtbIsOne(d): return rtBigVal(n)
  rtRatioVal(n, d)

proc rtIsZeroNum(v: RtVal): bool =
  case v.kind
  of rtkInt: v.i == 0
  of rtkBig: rtbIsZero(v.big.val)
  of rtkRatio: false
  of rtkDecimal: rtbIsZero(v.dec.unscaled)
  of rtkFloat: v.f == 0.0
  else: false

proc rtOverflow(pos: RtPos) {.noreturn.} =
  rtThrow("ArithmeticException", "long overflow", pos)

proc rtAddSlow(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtPairRank(a, b, pos)
  case r
  of 0: rtOverflow(pos)
  of 1: rtBigVal(rtbAdd(rtToBig(a), rtToBig(b)))
  of 2: rtRatioOf(rtbAdd(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtNumOf(b), rtDenOf(a))),
                  rtbMul(rtDenOf(a), rtDenOf(b)), pos)
  of 3: rtDecAdd(a, b, false, pos)
  else: rtFloat(rtToFloat(a) + rtToFloat(b))

# Numbers.minus adds the negated subtrahend, negated in its own kind first:
# whatever the minuend, subtracting Long/MIN_VALUE overflows.
proc rtSubSlow(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtPairRank(a, b, pos)
  if b.kind == rtkInt and b.i == low(int64): rtOverflow(pos)
  case r
  of 0: rtOverflow(pos)
  of 1: rtBigVal(rtbSub(rtToBig(a), rtToBig(b)))
  of 2: rtRatioOf(rtbSub(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtNumOf(b), rtDenOf(a))),
                  rtbMul(rtDenOf(a), rtDenOf(b)), pos)
  of 3: rtDecAdd(a, b, true, pos)
  else:
    # An exact zero negates to +0.0, so -0.0 minus 0 is 0.0.
    let y = rtToFloat(b)
    rtFloat(rtToFloat(a) + (if y == 0.0 and b.kind != rtkFloat: 0.0 else: -y))

proc rtMulSlow(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtPairRank(a, b, pos)
  case r
  of 0: rtOverflow(pos)
  of 1: rtBigVal(rtbMul(rtToBig(a), rtToBig(b)))
  of 2: rtRatioOf(rtbMul(rtNumOf(a), rtNumOf(b)), rtbMul(rtDenOf(a), rtDenOf(b)), pos)
  of 3: rtDecMul(a, b, pos)
  else: rtFloat(rtToFloat(a) * rtToFloat(b))

proc rtAdd*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if not rtOvfAdd(a.i, b.i, r): return rtInt(r)
  rtAddSlow(a, b, pos)

proc rtSub*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt and b.i != low(int64):
    var r: int64
    if not rtOvfSub(a.i, b.i, r): return rtInt(r)
  rtSubSlow(a, b, pos)

proc rtMul*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if not rtOvfMul(a.i, b.i, r): return rtInt(r)
  rtMulSlow(a, b, pos)

proc rtDiv*(a, b: RtVal, pos: RtPos): RtVal =
  # Numbers.divide returns a NaN operand before it looks at the other one.
  if a.kind == rtkFloat and a.f != a.f: return a
  if b.kind == rtkFloat and b.f != b.f: return b
  let r = rtDivisorFirst(a, b, pos)
  case r
  of 0:
    # LongOps.divide step by step, with Java's wrapping division and
    # negation: (/ Long/MIN_VALUE -1) is Long/MIN_VALUE there.
    var u = a.i
    var v = b.i
    while v != 0:
      let t = (if v == -1: 0'i64 else: u mod v)
      u = v
      v = t
    let g = u
    if g == 0: return rtInt(0)
    var n = (if g == -1: 0'i64 -% a.i else: a.i div g)
    var d = (if g == -1: 0'i64 -% b.i else: b.i div g)
    if d == 1: return rtInt(n)
    if d < 0:
      n = 0'i64 -% n
      d = 0'i64 -% d
    rtRatioVal(rtbFromInt(n), rtbFromInt(d))
  of 1, 2:
    rtRatioOf(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtDenOf(a), rtNumOf(b)), pos)
  of 3: rtDecDiv(a, b, pos)
  else: rtFloat(rtToFloat(a) / rtToFloat(b))

proc rtNegate(a: RtVal, pos: RtPos): RtVal =
  case rtRank(a, pos)
  of 0:
    if a.i == low(int64): rtOverflow(pos)
    rtInt(-a.i)
  of 1: rtBigVal(rtbNeg(a.big.val))
  of 2: rtRatioVal(rtbNeg(a.rat.num), a.rat.den)
  of 3: rtDecVal(rtbNeg(a.dec.unscaled), a.dec.scale)
  else: rtFloat(-a.f)

proc rtInc*(a: RtVal, pos: RtPos): RtVal {.inline.} = rtAdd(a, rtInt(1), pos)
proc rtDec*(a: RtVal, pos: RtPos): RtVal {.inline.} = rtSub(a, rtInt(1), pos)

# Comparison result: -1, 0, 1, or 2 when unordered (a NaN is involved).
proc rtCompareNum(a, b: RtVal, pos: RtPos): int =
  if a.kind == rtkInt and b.kind == rtkInt:
    return (if a.i < b.i: -1 elif a.i > b.i: 1 else: 0)
  case rtPairRank(a, b, pos)
  of 0, 1: rtbCmp(rtToBig(a), rtToBig(b))
  of 2: rtbCmp(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtNumOf(b), rtDenOf(a)))
  of 3: rtDecCompare(a, b, pos)
  else:
    let x = rtToFloat(a)
    let y = rtToFloat(b)
    if x < y: -1 elif x > y: 1 elif x == y: 0 else: 2

proc rtLtB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i < b.i
  else: rtCompareNum(a, b, pos) == -1

# Numbers.gt is lt with the operands swapped, so it reads b first.
proc rtGtB*(a, b: RtVal, pos: RtPos): bool {.inline.} = rtLtB(b, a, pos)

proc rtLeB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i <= b.i
  else:
    let c = rtCompareNum(a, b, pos)
    c == -1 or c == 0

proc rtGeB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i >= b.i
  else:
    let c = rtCompareNum(a, b, pos)
    c == 1 or c == 0

# (== a b): equal as numbers, across categories (1, 1.0, 1N and 1M), a NaN
# equal to nothing.
proc rtNumEqB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i == b.i
  else: rtCompareNum(a, b, pos) == 0

proc rtLt*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtLtB(a, b, pos))
proc rtNumEq*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtNumEqB(a, b, pos))
proc rtGt*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtGtB(a, b, pos))
proc rtLe*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtLeB(a, b, pos))
proc rtGe*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtGeB(a, b, pos))

proc rtIsZeroB*(a: RtVal, pos: RtPos): bool =
  discard rtRank(a, pos)
  rtIsZeroNum(a)

proc rtSignum(a: RtVal, pos: RtPos): int =
  case rtRank(a, pos)
  of 0: (if a.i < 0: -1 elif a.i > 0: 1 else: 0)
  of 1: rtbSign(a.big.val)
  of 2: rtbSign(a.rat.num)
  of 3: rtbSign(a.dec.unscaled)
  else: (if a.f < 0.0: -1 elif a.f > 0.0: 1 else: 0)

proc rtIsPosB*(a: RtVal, pos: RtPos): bool = rtSignum(a, pos) > 0
proc rtIsNegB*(a: RtVal, pos: RtPos): bool = rtSignum(a, pos) < 0

proc rtIsZero*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsZeroB(a, pos))
proc rtIsPos*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsPosB(a, pos))
proc rtIsNeg*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsNegB(a, pos))

proc rtIsEvenB(a: RtVal, pos: RtPos): bool =
  case a.kind
  of rtkInt: (a.i and 1) == 0
  of rtkBig: (rtbLow64(a.big.val) and 1) == 0
  else: rtThrow("IllegalArgumentException", "Argument must be an integer: " & rtToStr(a), pos)

proc rtIsEven*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsEvenB(a, pos))
proc rtIsOdd*(a: RtVal, pos: RtPos): RtVal = rtBool(not rtIsEvenB(a, pos))

# Java's (long) cast of a double: NaN is 0, and out-of-range values stick
# at the ends of the long range.
proc rtJavaLong(f: float64): int64 =
  if f != f: 0'i64
  elif f >= 9.223372036854775807e18: high(int64)
  elif f <= -9.223372036854775808e18: low(int64)
  else: int64(f)

# Numbers.quotient and Numbers.remainder on doubles: a quotient outside the
# long range goes through BigDecimal, which refuses infinities and NaN.
proc rtFloatQuot(n, d: float64, pos: RtPos): float64 =
  let q = n / d
  if q <= 9.223372036854775807e18 and q >= -9.223372036854775808e18: return float64(rtJavaLong(q))
  if q != q or q == Inf or q == NegInf:
    rtThrow("NumberFormatException", "Infinite or NaN", pos)
  q

proc rtFloatRem(n, d: float64, pos: RtPos): float64 = n - rtFloatQuot(n, d, pos) * d

proc rtQuot*(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtDivisorFirst(a, b, pos)
  case r
  of 0:
    if a.i == low(int64) and b.i == -1: rtInt(a.i)  # Java wraps here
    else: rtInt(a.i div b.i)
  of 1: rtBigVal(rtbQuot(rtToBig(a), rtToBig(b)))
  of 2:
    rtBigVal(rtbQuot(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtDenOf(a), rtNumOf(b))))
  of 3: rtDecQuot(a, b, pos)
  else: rtFloat(rtFloatQuot(rtToFloat(a), rtToFloat(b), pos))

proc rtRem*(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtDivisorFirst(a, b, pos)
  case r
  of 0:
    if b.i == -1: rtInt(0)
    else: rtInt(a.i mod b.i)
  of 1: rtBigVal(rtbRem(rtToBig(a), rtToBig(b)))
  of 2:
    let q = rtBigVal(rtbQuot(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtDenOf(a), rtNumOf(b))))
    rtSub(a, rtMul(q, b, pos), pos)
  of 3: rtDecAdd(a, rtDecMul(rtDecQuot(a, b, pos), b, pos), true, pos)
  else: rtFloat(rtFloatRem(rtToFloat(a), rtToFloat(b), pos))

# quot and rem of two primitive longs are Java's / and %: a zero divisor
# is "/ by zero" there, where the boxed paths say "Divide by zero".
proc rtQuotL*(a, b: RtVal, pos: RtPos): RtVal =
  if b.kind == rtkInt and b.i == 0: rtThrow("ArithmeticException", "/ by zero", pos)
  rtQuot(a, b, pos)

proc rtRemL*(a, b: RtVal, pos: RtPos): RtVal =
  if b.kind == rtkInt and b.i == 0: rtThrow("ArithmeticException", "/ by zero", pos)
  rtRem(a, b, pos)

proc rtMod*(a, b: RtVal, pos: RtPos): RtVal =
  let m = rtRem(a, b, pos)
  if rtIsZeroNum(m) or (rtIsPosB(a, pos) == rtIsPosB(b, pos)): m
  else: rtAdd(m, b, pos)

proc rtNaNVal(v: RtVal): bool {.inline.} = v.kind == rtkFloat and v.f != v.f

proc rtMax*(a, b: RtVal, pos: RtPos): RtVal =
  if rtNaNVal(a): return a
  if rtNaNVal(b): return b
  if rtGtB(a, b, pos): a else: b

proc rtMin*(a, b: RtVal, pos: RtPos): RtVal =
  if rtNaNVal(a): return a
  if rtNaNVal(b): return b
  if rtLtB(a, b, pos): a else: b

proc rtAbs*(a: RtVal, pos: RtPos): RtVal =
  case rtRank(a, pos)
  of 0: (if a.i < 0 and a.i != low(int64): rtInt(-a.i) else: a)
  of 1: rtBigVal(rtbAbs(a.big.val))
  of 2: rtRatioVal(rtbAbs(a.rat.num), a.rat.den)
  of 3: rtDecVal(rtbAbs(a.dec.unscaled), a.dec.scale)
  else: rtFloat(abs(a.f))


# ---- Primitive paths --------------------------------------------------------
# Clojure's compiler calls the primitive overloads of Numbers when an operand
# has a primitive static type (a number literal, a let local bound to one,
# what such an overload returns). The emitter knows those types and calls
# these where the result differs from the boxed path's; the operand it
# knows as a double is always an rtkFloat, a long always an rtkInt.

# Number.doubleValue() of an operand that Clojure holds as an Object.
proc rtDoubleValue(v: RtVal, pos: RtPos): float64 {.inline.} =
  case v.kind
  of rtkFloat: v.f
  of rtkInt, rtkBig, rtkRatio: rtToFloat(v)
  else: rtNotNumber(v, pos)

# divide(double, Object) and the like: a zero divisor is an infinity or NaN.
proc rtDivD*(a, b: RtVal, pos: RtPos): RtVal =
  rtFloat(rtDoubleValue(a, pos) / rtDoubleValue(b, pos))

# minus with a double operand subtracts: -0.0 minus 0 stays -0.0.
proc rtSubD*(a, b: RtVal, pos: RtPos): RtVal =
  rtFloat(rtDoubleValue(a, pos) - rtDoubleValue(b, pos))

# minus(long, long) checks the difference itself: (- -1 Long/MIN_VALUE) fits.
proc rtSubL*(a, b: RtVal, pos: RtPos): RtVal =
  var r: int64
  if rtOvfSub(a.i, b.i, r): rtOverflow(pos)
  rtInt(r)

# Math.max and Math.min on two doubles: a NaN wins, 0.0 is above -0.0.
proc rtMaxD*(a, b: RtVal, pos: RtPos): RtVal =
  let x = rtDoubleValue(a, pos)
  let y = rtDoubleValue(b, pos)
  if x != x: return a
  if y != y: return b
  if x == 0.0 and y == 0.0: return (if cast[int64](x) < 0: b else: a)
  if x >= y: a else: b

proc rtMinD*(a, b: RtVal, pos: RtPos): RtVal =
  let x = rtDoubleValue(a, pos)
  let y = rtDoubleValue(b, pos)
  if x != x: return a
  if y != y: return b
  if x == 0.0 and y == 0.0: return (if cast[int64](y) < 0: b else: a)
  if x <= y: a else: b

# A primitive double local is boxed afresh wherever Clojure passes it as an
# Object, so one NaN local is never identical to itself; any other double
# behaves the same shared.
proc rtBoxD*(v: RtVal): RtVal {.inline.} =
  if v.f != v.f: rtFloat(v.f) else: v

# equiv(double, double) is ==: a NaN never equals itself.
proc rtEqDB*(a, b: RtVal, pos: RtPos): bool = rtDoubleValue(a, pos) == rtDoubleValue(b, pos)
proc rtEqD*(a, b: RtVal, pos: RtPos): RtVal = rtBool(rtEqDB(a, b, pos))

