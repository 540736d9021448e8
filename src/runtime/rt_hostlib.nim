# Part of pellux_runtime.nim (joined to it by `include`): the host as
# scripts call it: java.lang.Math, the parsers of Long, Integer and Double
# and of clojure.core 1.11, Character's predicates, String/valueOf, System
# and Thread, the casts and the auto-promoting arithmetic. The host pieces
# (rt_host_numbers, rt_chars) do the work and raise a Java exception with
# no position; each builtin here raises it at its call.

# java.lang.Math stands on C's libm.
{.passL: "-lm".}

template rtAtCall(pos: RtPos, body: untyped): untyped =
  try:
    body
  except RtHostError as e:
    rtThrow(e.cls, e.msg, pos)

proc rtHostNumOf(v: RtVal, name: string, pos: RtPos): RtHostNum =
  case v.kind
  of rtkInt: rtHostLong(v.i)
  of rtkFloat: rtHostDouble(v.f)
  of rtkBig, rtkRatio, rtkDecimal: RtHostNum(kind: rthnOther, f: rtToFloat(v))
  else:
    if v.kind == rtkNil: rtThrow("NullPointerException", "Cannot invoke Math/" & name & " with nil", pos)
    rtThrow("IllegalArgumentException", "No matching method " & name & " found taking 1 args", pos)

proc rtFromHostNum(n: RtHostNum): RtVal =
  if n.kind == rthnLong: rtInt(n.i) else: rtFloat(n.f)

# (Math/NAME args...).
proc rtMathCall(name: string, args: openArray[RtVal], pos: RtPos): RtVal =
  var nums: seq[RtHostNum]
  for a in args: nums.add rtHostNumOf(a, name, pos)
  var res: RtHostNum
  rtAtCall(pos):
    if not rtMathStatic(name, nums, res):
      rtThrow("IllegalArgumentException", "No matching method " & name & " found taking " & $args.len & " args", pos)
  rtFromHostNum(res)

template rtMathEntry(nimName: untyped, name: string) =
  proc nimName*(args: openArray[RtVal], pos: RtPos): RtVal = rtMathCall(name, args, pos)

rtMathEntry(rtMathAbs, "abs")
rtMathEntry(rtMathSqrt, "sqrt")
rtMathEntry(rtMathCbrt, "cbrt")
rtMathEntry(rtMathPow, "pow")
rtMathEntry(rtMathExp, "exp")
rtMathEntry(rtMathLog, "log")
rtMathEntry(rtMathLog10, "log10")
rtMathEntry(rtMathFloor, "floor")
rtMathEntry(rtMathCeil, "ceil")
rtMathEntry(rtMathRound, "round")
rtMathEntry(rtMathRint, "rint")
rtMathEntry(rtMathSignum, "signum")
rtMathEntry(rtMathSin, "sin")
rtMathEntry(rtMathCos, "cos")
rtMathEntry(rtMathTan, "tan")
rtMathEntry(rtMathAsin, "asin")
rtMathEntry(rtMathAcos, "acos")
rtMathEntry(rtMathAtan, "atan")
rtMathEntry(rtMathAtan2, "atan2")
rtMathEntry(rtMathHypot, "hypot")
rtMathEntry(rtMathMax, "max")
rtMathEntry(rtMathMin, "min")
rtMathEntry(rtMathFloorDiv, "floorDiv")
rtMathEntry(rtMathFloorMod, "floorMod")
rtMathEntry(rtMathToRadians, "toRadians")
rtMathEntry(rtMathToDegrees, "toDegrees")

# A constant of a host class (Math/PI, Long/MAX_VALUE), as a value.
proc rtHostConst*(name: string): RtVal =
  var res: RtHostNum
  if not rtHostConstant(name, res): rtThrow("RuntimeException", "Unable to find static field: " & name, 0)
  rtFromHostNum(res)

proc rtStringArg(v: RtVal, pos: RtPos): string =
  if v.kind != rtkString: rtCastError(v, "java.lang.String", pos)
  v.str.s

proc rtParseInteger(args: openArray[RtVal], name: string, lo, hi: int64, pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, name, pos)
  if args[0].kind == rtkNil: rtThrow("NumberFormatException", "Cannot parse null string: null", pos)
  let radix = (if args.len == 2: int(rtIndexOf(args[1], pos)) else: 10)
  rtAtCall(pos):
    result = rtInt(rtJavaParseInteger(rtStringArg(args[0], pos), radix, lo, hi))

proc rtParseLongHost*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtParseInteger(args, "Long/parseLong", low(int64), high(int64), pos)
proc rtParseIntHost*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtParseInteger(args, "Integer/parseInt", -2147483648'i64, 2147483647'i64, pos)
proc rtParseDoubleHost*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "Double/parseDouble", pos)
  if args[0].kind == rtkNil: rtThrow("NullPointerException", "Cannot parse null string", pos)
  rtAtCall(pos):
    result = rtFloat(rtJavaParseDouble(rtStringArg(args[0], pos)))

proc rtParseArgText(args: openArray[RtVal], name: string, pos: RtPos): string =
  rtLibArgs(args, 1, 1, name, pos)
  if args[0].kind != rtkString:
    rtThrow("IllegalArgumentException", "Expected string, got " &
      (if args[0].kind == rtkNil: "nil" else: rtClassName(args[0])), pos)
  args[0].str.s

proc rtParseLong*(args: openArray[RtVal], pos: RtPos): RtVal =
  let text = rtParseArgText(args, "clojure.core/parse-long", pos)
  # parse-long takes an optional sign and decimal digits only.
  var k = (if text.len > 0 and text[0] in {'+', '-'}: 1 else: 0)
  if k == text.len: return rtNil
  for j in k ..< text.len:
    if text[j] notin {'0'..'9'}: return rtNil
  try: rtInt(rtJavaParseInteger(text, 10, low(int64), high(int64)))
  except RtHostError: rtNil

proc rtParseDouble*(args: openArray[RtVal], pos: RtPos): RtVal =
  let text = rtParseArgText(args, "clojure.core/parse-double", pos)
  # Java's parser less its leading and trailing whitespace and type suffix,
  # which parse-double's pattern refuses.
  if text.len == 0 or text[0] <= ' ' or text[^1] <= ' ' or text[^1] in {'d', 'D', 'f', 'F'}: return rtNil
  try: rtFloat(rtJavaParseDouble(text))
  except RtHostError: rtNil

proc rtParseBoolean*(args: openArray[RtVal], pos: RtPos): RtVal =
  let b = rtParseBooleanText(rtParseArgText(args, "clojure.core/parse-boolean", pos))
  if b < 0: rtNil else: rtBool(b == 1)

# Character's static methods take a char (or an int code point).
proc rtCodePointArg(v: RtVal, name: string, pos: RtPos): int32 =
  case v.kind
  of rtkChar: v.c
  of rtkInt: int32(v.i)
  else: rtThrow("IllegalArgumentException", "No matching method " & name & " found taking 1 args for class java.lang.Character", pos)

template rtCharPredicate(nimName: untyped, name: string, test: untyped) =
  proc nimName*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtLibArgs(args, 1, 1, "Character/" & name, pos)
    rtBool(test(rtCodePointArg(args[0], name, pos)))

rtCharPredicate(rtCharIsDigit, "isDigit", rtCpIsDigit)
rtCharPredicate(rtCharIsLetter, "isLetter", rtCpIsLetter)
rtCharPredicate(rtCharIsLetterOrDigit, "isLetterOrDigit", rtCpIsLetterOrDigit)
rtCharPredicate(rtCharIsUpperCase, "isUpperCase", rtCpIsUpper)
rtCharPredicate(rtCharIsLowerCase, "isLowerCase", rtCpIsLower)
rtCharPredicate(rtCharIsWhitespace, "isWhitespace", rtCpIsWhitespace)
rtCharPredicate(rtCharIsAlphabetic, "isAlphabetic", rtCpIsAlphabetic)

proc rtCharMap(args: openArray[RtVal], name: string, upper: bool, pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "Character/" & name, pos)
  let c = rtCodePointArg(args[0], name, pos)
  let m = (if upper: rtCpToUpper(c) else: rtCpToLower(c))
  if args[0].kind == rtkChar: rtChar(int(m)) else: rtInt(m)

proc rtCharToUpperCase*(args: openArray[RtVal], pos: RtPos): RtVal = rtCharMap(args, "toUpperCase", true, pos)
proc rtCharToLowerCase*(args: openArray[RtVal], pos: RtPos): RtVal = rtCharMap(args, "toLowerCase", false, pos)

proc rtCharDigit*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "Character/digit", pos)
  rtInt(rtCpDigit(rtCodePointArg(args[0], "digit", pos), int(rtIndexOf(args[1], pos))))

proc rtStringValueOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "String/valueOf", pos)
  rtStr(if args[0].kind == rtkNil: "null" else: rtToStr(args[0]))

# ---------------------------------------------------------------- System and Thread

proc rtSystemExit*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "System/exit", pos)
  flushFile(stdout)
  flushFile(stderr)
  quit(int(rtIndexOf(args[0], pos)))

proc rtSystemGetenv*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "System/getenv", pos)
  let v = rtCGetenv(cstring(rtStringArg(args[0], pos)))
  if v == nil: rtNil else: rtStr($v)

proc rtCurrentTimeMillis*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 0, "System/currentTimeMillis", pos)
  rtInt(rtNanosOf(rtClockRealtime) div 1_000_000)

proc rtNanoTime*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 0, "System/nanoTime", pos)
  rtInt(rtNanosOf(rtClockMonotonic))

proc rtCUsleep(us: cuint): cint {.importc: "usleep", header: "<unistd.h>".}

proc rtThreadSleep*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "Thread/sleep", pos)
  var ms = rtIndexOf(args[0], pos)
  while ms > 0:
    let step = min(ms, 1000)
    discard rtCUsleep(cuint(step * 1000))
    ms -= step
  rtNil

# ---------------------------------------------------------------- casts and promotion

proc rtDoubleCast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/double", pos)
  if not rtNumeric(args[0]): rtNotNumber(args[0], pos)
  rtFloat(rtToFloat(args[0]))

proc rtFloatCast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/float", pos)
  if not rtNumeric(args[0]): rtNotNumber(args[0], pos)
  let f = rtToFloat(args[0])
  if f == f and f != Inf and f != NegInf and abs(f) > 3.4028234663852886e38:
    rtThrow("IllegalArgumentException", "Value out of range for float: " & rtToStr(args[0]), pos)
  rtFloat(float64(float32(f)))

proc rtSmallCast(args: openArray[RtVal], name: string, lo, hi: int64, pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/" & name, pos)
  let n = rtLongValue(args[0], pos)
  if n < lo or n > hi: rtThrow("IllegalArgumentException", "Value out of range for " & name & ": " & rtToStr(args[0]), pos)
  rtInt(n)

proc rtByteCast*(args: openArray[RtVal], pos: RtPos): RtVal = rtSmallCast(args, "byte", -128, 127, pos)
proc rtShortCast*(args: openArray[RtVal], pos: RtPos): RtVal = rtSmallCast(args, "short", -32768, 32767, pos)

proc rtNumCast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/num", pos)
  if not rtNumeric(args[0]): rtNotNumber(args[0], pos)
  args[0]

proc rtBigintCast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/bigint", pos)
  let a = args[0]
  case a.kind
  of rtkInt: rtBigVal(rtbFromInt(a.i))
  of rtkBig: a
  of rtkRatio: rtBigVal(rtbQuot(a.rat.num, a.rat.den))
  of rtkFloat, rtkDecimal:
    let f = rtToFloat(a)
    if f != f or f == Inf or f == NegInf: rtThrow("NumberFormatException", "Infinite or NaN", pos)
    # Past 2^52 every double is an integer.
    proc trunc(x: float64): float64 = (if abs(x) >= 4.5e15: x else: float64(int64(x)))
    # An integral double past the longs: its value 2^32 at a time.
    proc bigOf(x: float64): RtBig =
      if abs(x) < 9.0e18: return rtbFromInt(int64(x))
      let hi = trunc(x / 4294967296.0)
      rtbAdd(rtbMul(bigOf(hi), rtbFromInt(4294967296)), rtbFromInt(int64(x - hi * 4294967296.0)))
    rtBigVal(bigOf(trunc(f)))
  of rtkString: rtBigInt(a.str.s)
  else: rtNotNumber(a, pos)

proc rtBigdecCast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/bigdec", pos)
  let a = args[0]
  case a.kind
  of rtkDecimal: a
  of rtkInt: rtBigDec($a.i)
  of rtkBig: rtBigDec(rtbToString(a.big.val))
  of rtkFloat: rtBigDec(rtToStr(a))
  of rtkString: rtBigDec(a.str.s)
  else: rtNotNumber(a, pos)

proc rtAddP*(a, b: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if rtOvfAdd(a.i, b.i, r): return rtBigVal(rtbAdd(rtbFromInt(a.i), rtbFromInt(b.i)))
    return rtInt(r)
  rtAdd(a, b, pos)

proc rtSubP*(a, b: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if rtOvfSub(a.i, b.i, r): return rtBigVal(rtbSub(rtbFromInt(a.i), rtbFromInt(b.i)))
    return rtInt(r)
  rtSub(a, b, pos)

proc rtMulP*(a, b: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if rtOvfMul(a.i, b.i, r): return rtBigVal(rtbMul(rtbFromInt(a.i), rtbFromInt(b.i)))
    return rtInt(r)
  rtMul(a, b, pos)

proc rtAddPOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtInt(0)
  result = rtCastNumber(args[0], pos)
  for k in 1 ..< args.len: result = rtAddP(result, args[k], pos)

proc rtMulPOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtInt(1)
  result = rtCastNumber(args[0], pos)
  for k in 1 ..< args.len: result = rtMulP(result, args[k], pos)

proc rtSubPOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.core/-'", pos)
  if args.len == 1: return rtSubP(rtInt(0), args[0], pos)
  result = args[0]
  for k in 1 ..< args.len: result = rtSubP(result, args[k], pos)

proc rtIncP*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/inc'", pos)
  rtAddP(args[0], rtInt(1), pos)

proc rtDecP*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/dec'", pos)
  rtSubP(args[0], rtInt(1), pos)

template rtUnchecked(nimName: untyped, name: string, op: untyped, slow: untyped) =
  proc nimName*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtLibArgs(args, 2, 2, "clojure.core/" & name, pos)
    if args[0].kind == rtkInt and args[1].kind == rtkInt:
      return rtInt(cast[int64](op(cast[uint64](args[0].i), cast[uint64](args[1].i))))
    slow(args[0], args[1], pos)

rtUnchecked(rtUncheckedAdd, "unchecked-add", `+`, rtAdd)
rtUnchecked(rtUncheckedSubtract, "unchecked-subtract", `-`, rtSub)
rtUnchecked(rtUncheckedMultiply, "unchecked-multiply", `*`, rtMul)

proc rtUncheckedDec*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/unchecked-dec", pos)
  if args[0].kind == rtkInt: return rtInt(cast[int64](cast[uint64](args[0].i) - 1))
  rtDec(args[0], pos)

proc rtUncheckedNegate*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/unchecked-negate", pos)
  if args[0].kind == rtkInt: return rtInt(cast[int64](0'u64 - cast[uint64](args[0].i)))
  rtNegate(args[0], pos)

proc rtUncheckedInt*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/unchecked-int", pos)
  let a = args[0]
  if a.kind == rtkChar: return rtInt(a.c)
  if a.kind in {rtkInt, rtkBig}: return rtInt(rtIntValue(a))
  if not rtNumeric(a): rtNotNumber(a, pos)
  rtInt(int64(cast[int32](uint32(cast[uint64](rtJavaLong(rtToFloat(a))) and 0xFFFF_FFFF'u64))))
