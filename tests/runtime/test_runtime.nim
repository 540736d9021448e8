## Checks the runtime against the rows of cases.edn (what Clojure 1.11 prints
## for each expression; check_cases.clj confirms them with clojure), then the
## behaviours a row cannot show: positions carried by errors, closures and
## their arity errors, vectors and maps that share structure with the ones
## they grew from (against a plain model), the literals the emitter builds,
## the table of builtins against the entries it names, big-number
## arithmetic against exact identities.
##
## Every row is evaluated in each of evaluator.nim's three ways.

import std/[random, strutils]
import pellux_runtime
import evaluator

const casesText = staticRead("cases.edn")

var failures = 0
var checks = 0

proc fail(what: string) =
  inc failures
  echo "FAIL: ", what

proc check(what: string, cond: bool) =
  inc checks
  if not cond: fail(what)

proc agrees(expected, actual: string): bool =
  if expected.len > 0 and expected[0] == '!' and expected.find(": ") < 0:
    actual.startsWith(expected & ": ")
  else:
    expected == actual

proc checkRows() =
  var c = Cursor(text: casesText)
  var rows = 0
  while not atEnd(c):
    let form = readForm(c)
    let arrow = readForm(c)
    doAssert rtToStr(arrow) == "=>", "no => after " & rtPrStr(form)
    let expected = rtToStr(readForm(c))
    inc rows
    for way in Way:
      let actual = outcome(form, way)
      check(rtPrStr(form) & " (" & $way & "): expected " & expected & ", got " & actual,
            agrees(expected, actual))
  check("the table was read", rows > 0)

# ---------------------------------------------------------------- beyond the table

proc raised(body: proc ()): ref RtError =
  try:
    body()
  except RtError as e:
    return e
  nil

proc checkPositions() =
  let p = 7 * 65536 + 3
  var e = raised(proc () = discard rtDiv(rtInt(1), rtInt(0), p))
  check("a direct call's error carries its position", e != nil and e.pos == p and e.cls == "ArithmeticException")
  e = raised(proc () = discard rtCall(rtBuiltin("/"), [rtInt(1), rtInt(0)], p))
  check("a builtin called as a value raises at the call", e != nil and e.pos == p)
  e = raised(proc () = discard rtCall(rtBuiltin("nth"), [rtMakeVector([]), rtInt(0)], p))
  check("nth through a value raises at the call", e != nil and e.pos == p and e.cls == "IndexOutOfBoundsException")
  e = raised(proc () = discard rtAdd(rtInt(high(int64)), rtInt(1), p))
  check("overflow carries its position", e != nil and e.pos == p and e.msg == "long overflow")
  e = raised(proc () = rtArityError(3, "user/fact", p))
  check("rtArityError", e != nil and e.cls == "ArityException" and e.pos == p and
        e.msg == "Wrong number of args (3) passed to: user/fact")
  e = raised(proc () = rtUnbound("later", p))
  check("rtUnbound", e != nil and e.cls == "IllegalStateException" and
        e.msg == "Attempting to call unbound fn: #'user/later")
  e = raised(proc () = rtThrow("X", "m", p))
  check("rtThrow", e != nil and e.cls == "X" and e.msg == "m" and e.pos == p)

proc adder(k: RtVal): RtVal =
  rtFn("user/fn", 1, proc (args: openArray[RtVal]): RtVal = rtAdd(args[0], k, 0))

proc checkFunctions() =
  let add5 = adder(rtInt(5))
  let add7 = adder(rtInt(7))
  check("closures keep what they captured",
        rtToStr(rtCall(add5, [rtInt(1)], 0)) == "6" and rtToStr(rtCall(add7, [rtInt(1)], 0)) == "8")
  let e = raised(proc () = discard rtCall(add5, [rtInt(1), rtInt(2)], 9))
  check("a closure called with the wrong count", e != nil and e.cls == "ArityException" and
        e.msg == "Wrong number of args (2) passed to: user/fn" and e.pos == 9)
  let anyCount = rtFn("user/count-args", -1, proc (args: openArray[RtVal]): RtVal = rtInt(args.len))
  check("arity -1 takes any count", rtToStr(rtCall(anyCount, [], 0)) == "0" and
        rtToStr(rtCall(anyCount, [rtNil, rtNil, rtNil], 0)) == "3")
  let twice = rtFn("user/twice", 2, proc (args: openArray[RtVal]): RtVal =
    rtCall(args[0], [rtCall(args[0], [args[1]], 0)], 0))
  check("builtins passed as values", rtToStr(rtCall(twice, [rtBuiltin("inc"), rtInt(1)], 0)) == "3")
  # Clojure's text but for the JVM's hash, which has no counterpart here.
  check("a function prints as an object", rtPrintStr(add5) == "#object[user$fn 0x0 user$fn@0]")
  check("readably, its name is quoted", rtPrStr(rtMakeVector([rtBuiltin("+")])) ==
        "[#object[clojure.core$_PLUS_ 0x0 \"clojure.core$_PLUS_@0\"]]")
  check("str of a function", rtToStr(rtBuiltin("zero?")) == "clojure.core$zero_QMARK_@0")
  check("the slash that names a function is munged", rtToStr(rtBuiltin("/")) == "clojure.core$_SLASH_@0")
  check("a function equals itself only", rtTruthy(rtEq(add5, add5, 0)) and not rtTruthy(rtEq(add5, add7, 0)))

proc checkValues() =
  # Numbers, characters, booleans and nil live in the value itself.
  check("a value is a kind and one word", sizeof(RtVal) == 16)
  check("equal integers are identical", rtInt(5) == rtInt(5) and rtInt(123456789012) == rtInt(123456789012))
  check("larger integers are still right", rtToStr(rtInt(123456789012)) == "123456789012")
  check("rtBool gives the singletons", rtBool(true) == rtTrue and rtBool(false) == rtFalse)
  check("truthiness", not rtTruthy(rtNil) and not rtTruthy(rtFalse) and rtTruthy(rtInt(0)) and
        rtTruthy(rtStr("")) and rtTruthy(rtMakeList([])))
  check("nil is a value, a global never set is none", rtNil.kind == rtkNil and not rtNil.isNil and
        default(RtVal).isNil)
  check("bool fast paths", rtLtB(rtInt(1), rtInt(2), 0) and not rtGtB(rtInt(1), rtInt(2), 0) and
        rtLeB(rtInt(2), rtInt(2), 0) and rtGeB(rtFloat(2.0), rtInt(2), 0) and
        rtEqB(rtInt(1), rtBigInt("1"), 0) and rtIsZeroB(rtFloat(-0.0), 0) and
        rtIsPosB(rtInt(3), 0) and rtIsNegB(rtInt(-3), 0))
  # Two conj onto one vector must not see each other's element.
  let v = rtMakeVector([rtInt(1), rtInt(2)])
  let a = rtConj(v, rtInt(3), 0)
  let b = rtConj(v, rtInt(4), 0)
  let c = rtConj(a, rtInt(5), 0)
  check("vectors that share a store", rtPrStr(v) == "[1 2]" and rtPrStr(a) == "[1 2 3]" and
        rtPrStr(b) == "[1 2 4]" and rtPrStr(c) == "[1 2 3 5]")
  let r = rtRest(c, 0)
  check("a seq cut from a vector", rtPrStr(rtConj(r, rtInt(0), 0)) == "(0 2 3 5)" and rtPrStr(r) == "(2 3 5)")
  var built = rtMakeVector([])
  for k in 0 ..< 1000: built = rtConj(built, rtInt(k), 0)
  check("a vector grown by conj", rtToStr(rtCount(built, 0)) == "1000" and rtToStr(rtNth(built, rtInt(999), 0)) == "999")
  check("readable text", rtPrStr(rtMakeList([rtStr("a\"b"), rtChar(ord('x')), rtBigInt("7")])) == "(\"a\\\"b\" \\x 7N)")

# ---------------------------------------------------------------- persistent data

proc ints(v: RtVal): seq[int64] =
  var cur = rtSeq(v, 0)
  while cur.kind != rtkNil:
    let x = rtFirst(cur, 0)
    result.add(if x.kind == rtkInt: rtToStr(x).parseBiggestInt else: -1)
    cur = rtNext(cur, 0)

proc nthInts(v: RtVal): seq[int64] =
  for k in 0 ..< rtToStr(rtCount(v, 0)).parseInt:
    result.add rtToStr(rtNth(v, rtInt(k), 0)).parseBiggestInt

# Vectors grown, branched, changed and shrunk across the trie's levels (32,
# 32 + 1024, 32 + 32768 elements) keep every older vector as it was.
proc checkVectors() =
  var model: seq[int64]
  var v = rtMakeVector([])
  var kept: seq[(RtVal, seq[int64])]
  for k in 0 ..< 40000:
    v = rtConj(v, rtInt(k), 0)
    model.add k
    if k in [0, 30, 31, 32, 33, 1055, 1056, 1057, 33823, 33824, 33825, 39999]:
      kept.add((v, model))
  check("a vector of 40000 by conj, read by nth", nthInts(v) == model)
  check("and by seq", ints(v) == model)
  for (old, m) in kept:
    # Two vectors grown from one: neither sees the other's element.
    let a = rtConj(old, rtInt(-1), 0)
    let b = rtConj(old, rtInt(-2), 0)
    check("branches of " & $m.len & " stay apart", nthInts(a) == m & @[-1'i64] and nthInts(b) == m & @[-2'i64])
    check("the vector they grew from is unchanged", nthInts(old) == m)
    let at = m.len div 2
    var changed = m
    changed[at] = -3
    check("assoc at " & $at & " of " & $m.len, nthInts(rtAssoc([old, rtInt(at), rtInt(-3)], 0)) == changed and
          nthInts(old) == m)
  var shrinking = v
  var sm = model
  while sm.len > 0:
    shrinking = rtPop(shrinking, 0)
    sm.setLen(sm.len - 1)
    if sm.len mod 997 == 0 or sm.len in [1024, 1023, 1056, 1057, 33, 32, 31, 1, 0]:
      check("pop down to " & $sm.len, nthInts(shrinking) == sm)
      check("conj after pop to " & $sm.len, nthInts(rtConj(shrinking, rtInt(7), 0)) == sm & @[7'i64])
  check("the full vector after all pops", nthInts(v) == model)

proc modelGet(model: seq[(string, int)], key: string): int =
  for (k, v) in model:
    if k == key: return v
  -1

# Random assoc and dissoc on one map and on old versions of it, against a
# list of pairs: the counts, every lookup, and each old version unchanged.
# Keys "Aa" and "BB" share a hash, so collision nodes come and go too.
proc checkMapsAgainstModel() =
  var r = initRand(21)
  var m = rtMakeMap([])
  var model: seq[(string, int)]
  var versions: seq[(RtVal, seq[(string, int)])]
  let syllables = ["Aa", "BB", "x", "yz"]
  for step in 0 ..< 6000:
    var key = ""
    for _ in 0 ..< r.rand(1 .. 4): key.add r.sample(syllables)
    if r.rand(1.0) < 0.35:
      m = rtDissoc([m, rtStr(key)], 0)
      var kept: seq[(string, int)]
      for (k, v) in model:
        if k != key: kept.add((k, v))
      model = kept
    else:
      m = rtAssoc([m, rtStr(key), rtInt(step)], 0)
      var found = false
      for e in model.mitems:
        if e[0] == key:
          e[1] = step
          found = true
      if not found: model.add((key, step))
    if step mod 500 == 0: versions.add((m, model))
  versions.add((m, model))
  for (version, vm) in versions:
    var ok = rtToStr(rtCount(version, 0)).parseInt == vm.len
    for (k, v) in vm:
      if rtToStr(rtGet(version, rtStr(k), 0)) != $v: ok = false
    for probe in ["AaAa", "BBBB", "AaBB", "xyz", "nope"]:
      let expected = modelGet(vm, probe)
      if rtToStr(rtGet([version, rtStr(probe), rtInt(-1)], 0)) != $expected: ok = false
    check("a map of " & $vm.len & " entries agrees with its model", ok)
    # Every entry once, as seq walks the trie.
    check("its seq has each entry once", rtToStr(rtCount(rtSeq(version, 0), 0)).parseInt == vm.len)

# Random assoc and dissoc on a sorted map of longs against a sorted list:
# its seq is always the list, in order, and older versions stay as they were.
proc checkSortedAgainstModel() =
  var r = initRand(7)
  var m = rtSortedMap([], 0)
  var model: seq[int64]
  var versions: seq[(RtVal, seq[int64])]
  for step in 0 ..< 3000:
    let k = int64(r.rand(400))
    if r.rand(1.0) < 0.4:
      m = rtDissoc([m, rtInt(k)], 0)
      let at = model.find(k)
      if at >= 0: model.delete(at)
    else:
      m = rtAssoc([m, rtInt(k), rtInt(-k)], 0)
      if k notin model:
        model.add k
        var j = model.high
        while j > 0 and model[j - 1] > model[j]:
          swap(model[j - 1], model[j])
          dec j
    if step mod 300 == 0: versions.add((m, model))
  versions.add((m, model))
  for (version, vm) in versions:
    check("a sorted map of " & $vm.len & " keys walks in order", ints(rtKeys(version, 0)) == vm and
          rtToStr(rtCount(version, 0)) == $vm.len)

proc raisedBy(body: proc ()): string =
  try:
    body()
  except RtError as e:
    return e.cls & ": " & e.msg
  ""

proc checkLiterals() =
  check("a map literal of 8 keeps its order", rtPrStr(rtMakeMap([rtInt(8), rtInt(0), rtInt(1), rtInt(0),
        rtInt(7), rtInt(0), rtInt(2), rtInt(0), rtInt(6), rtInt(0), rtInt(3), rtInt(0), rtInt(5), rtInt(0),
        rtInt(4), rtInt(0)])) == "{8 0, 1 0, 7 0, 2 0, 6 0, 3 0, 5 0, 4 0}")
  check("a duplicate key in a map literal",
        raisedBy(proc () = discard rtMakeMap([rtKeyword("a"), rtInt(1), rtKeyword("a"), rtInt(2)])) ==
        "IllegalArgumentException: Duplicate key: :a")
  check("a duplicate nil key is named null",
        raisedBy(proc () = discard rtMakeMap([rtNil, rtInt(1), rtNil, rtInt(2)])) ==
        "IllegalArgumentException: Duplicate key: null")
  check("a duplicate in a large map literal names the key as str does",
        raisedBy(proc () =
          var kvs: seq[RtVal]
          for k in 0 ..< 10:
            kvs.add rtStr("k" & $(k mod 9))
            kvs.add rtInt(k)
          discard rtMakeMap(kvs)) == "IllegalArgumentException: Duplicate key: k0")
  check("a duplicate in a set literal", raisedBy(proc () = discard rtMakeSet([rtInt(1), rtBigInt("1")])) ==
        "IllegalArgumentException: Duplicate key: 1")
  check("literals of ratio, decimal, pattern and bigint", rtPrStr(rtMakeVector([rtRatioLit("-1", "3"),
        rtBigDec("1.50"), rtBigDec("-1e3"), rtBigDec("15E-8"), rtRegex("a\\d+\\\""), rtBigInt("99999999999999999999")])) ==
        "[-1/3 1.50M -1E+3M 1.5E-7M #\"a\\d+\\\"\" 99999999999999999999N]")
  check("a ratio literal is a ratio", rtPrStr(rtAdd(rtRatioLit("1", "2"), rtRatioLit("1", "2"), 0)) == "1N" and
        rtPrStr(rtAdd(rtRatioLit("1", "2"), rtInt(1), 0)) == "3/2")
  var box = rtInt(1)
  let x = rtVar("user/x", proc (): RtVal = box)
  box = rtFn("user/f", 1, proc (args: openArray[RtVal]): RtVal = rtInc(args[0], 0))
  check("a var prints as #'name and reads its value now", rtPrStr(x) == "#'user/x" and
        rtToStr(rtCall(x, [rtInt(41)], 0)) == "42" and rtDeref(x, 0) == box)
  let nan = rtFloat(NaN)
  check("one NaN held twice is one set element, two NaNs are two",
        rtToStr(rtCount(rtHashSet([nan, nan], 0), 0)) == "1" and
        rtToStr(rtCount(rtHashSet([rtFloat(NaN), rtFloat(NaN)], 0), 0)) == "2")

# A text that is not ASCII is laid out in UTF-16 units once: nth then
# answers at once however far along, and agrees with a walk of its seq.
proc checkStrings() =
  var text = ""
  for k in 0 ..< 3000: text.add(if k mod 7 == 0: "é" elif k mod 11 == 0: "😀" else: "a")
  let s = rtStr(text)
  var walked: seq[string]
  var cur = rtSeq(s, 0)
  while cur.kind != rtkNil:
    walked.add rtPrStr(rtFirst(cur, 0))
    cur = rtNext(cur, 0)
  var byNth: seq[string]
  for k in 0 ..< rtToStr(rtCount(s, 0)).parseInt: byNth.add rtPrStr(rtNth(s, rtInt(k), 0))
  check("nth over a text agrees with its seq", walked == byNth and walked.len > 3000)

# Each builtin refuses the counts of arguments its entry says it does not
# take, naming itself as Clojure does, and has the direct overloads the
# table promises (evaluator.nim calls them by name).
proc checkBuiltinTable() =
  for entry in rtBuiltinTable:
    check(entry.name & " is reached by rtBuiltin", rtBuiltin(entry.name).kind == rtkFn)
    for n in [entry.minArgs - 1, entry.maxArgs + 1]:
      if n < 0 or (n == entry.maxArgs + 1 and entry.maxArgs < 0): continue
      var args = newSeq[RtVal](n)
      for a in args.mitems: a = rtNil
      let said = raisedBy(proc () = discard entry.impl(args, 0))
      check(entry.name & " refuses " & $n & " arguments",
            said == "ArityException: Wrong number of args (" & $n & ") passed to: clojure.core/" & entry.name)
    if entry.name in ["print", "println"]: continue
    for (count, promised) in [(1, entry.one), (2, entry.two)]:
      var known = false
      var args = newSeq[RtVal](count)
      for a in args.mitems: a = rtMakeVector([rtInt(1)])
      try:
        known = not rtIsUnbound(directCall(entry.name, args, 0))
      except RtError:
        known = true
      check(entry.name & ": a direct overload for " & $count & " exactly where the table says", known == promised)

# reduce of two arguments, given a lazy seq that nothing else holds (as the
# generated code gives it a temporary), lets go of each chunk as it passes:
# the memory in use near the end of a walk over two million elements is
# what it was near the start, where a kept head would hold them all.
proc checkReduceLetsGo() =
  var seen = 0
  var early, late: int
  let step = rtFn("user/step", 2, proc (args: openArray[RtVal]): RtVal =
    inc seen
    if seen == 1000: early = getOccupiedMem()
    if seen == 1_999_000: late = getOccupiedMem()
    rtAdd(args[0], args[1], 0))
  let total = rtReduce(step, rtMapOf([rtBuiltin("inc"), rtRange([rtInt(2_000_000)], 0)], 0), 0)
  check("reduce over map over range sums it", rtPrStr(total) == "2000001000000")
  check("reduce keeps no walked chunk: " & $(late - early) & " bytes more", late - early < 1_000_000)

# Big numbers checked by identities that hold only if every limb is right:
# (a*b + r) quot b = a and rem b = r, over operands of many sizes.
proc checkBigArithmetic() =
  var a = rtBigInt("1")
  var b = rtBigInt("3")
  for k in 1 .. 40:
    a = rtAdd(rtMul(a, rtInt(1_000_003 + k), 0), rtInt(k), 0)
    if k mod 3 == 0: b = rtAdd(rtMul(b, rtInt(4_294_967_291), 0), rtInt(7), 0)
    let r = rtRem(rtInt(k * 12345), b, 0)
    let n = rtAdd(rtMul(a, b, 0), r, 0)
    check("big quot at step " & $k, rtEqB(rtQuot(n, b, 0), a, 0))
    check("big rem at step " & $k, rtEqB(rtRem(n, b, 0), r, 0))
    check("big sub at step " & $k, rtEqB(rtSub(n, rtMul(a, b, 0), 0), r, 0))
    let neg = rtSub(rtInt(0), n, 0)
    check("big sign at step " & $k, rtEqB(rtQuot(neg, b, 0), rtSub(rtInt(0), a, 0), 0) and rtIsNegB(neg, 0))
    # A ratio reduced by the gcd: (a*b)/(b*b) is a/b.
    check("big ratio at step " & $k, rtEqB(rtDiv(rtMul(a, b, 0), rtMul(b, b, 0), 0), rtDiv(a, b, 0), 0))
  # 2^64 written out, then 100 factorial, both checked against their digits.
  check("2^64", rtToStr(rtMul(rtBigInt("4294967296"), rtBigInt("4294967296"), 0)) == "18446744073709551616")
  var f = rtBigInt("1")
  for k in 1 .. 100: f = rtMul(f, rtInt(k), 0)
  check("100!", rtToStr(f) == "9332621544394415268169923885626670049071596826438162146859296389" &
        "5217599993229915608941463976156518286253697920827223758251185210916864000000000000000000000000")
  var g = f
  for k in 1 .. 100: g = rtQuot(g, rtInt(k), 0)
  check("100! divided back", rtToStr(g) == "1" and rtPrStr(g) == "1N")
  check("big to double", rtPrStr(rtAdd(f, rtFloat(0.0), 0)) == "9.332621544394415E157")

# Where JDK 17 writes more digits than the shortest that read back, the
# shortest stand (Clojure here prints 4.9E-324 and 1.15292150460684698E18).
proc checkShortestDoubles() =
  check("the smallest double", rtPrintStr(rtFloat(5e-324)) == "5.0E-324")
  check("2^60 as a double", rtPrintStr(rtFloat(1152921504606846976.0)) == "1.152921504606847E18")
  check("1e23", rtPrintStr(rtFloat(1e23)) == "1.0E23")

# The primitive paths the emitter calls when an operand's static type is a
# primitive, with what Clojure gives for the same call written with literals
# (or, for the Object operand, a parameter): `(/ 1.0 0)`, `(defn f [x] (/ x
# 0.0))`, `(max 0.0 -0.0)`, `(- -1 -9223372036854775808)`, ...
proc checkPrimitivePaths() =
  type PrimProc = proc (a, b: RtVal, pos: RtPos): RtVal {.nimcall.}
  let third = rtDiv(rtInt(1), rtInt(3), 0)
  let nan = rtFloat(0.0 / 0.0)
  type Row = tuple[what: string, f: PrimProc, a, b: RtVal, expected: string]
  proc row(what: string, f: PrimProc, a, b: RtVal, expected: string): Row = (what, f, a, b, expected)
  let rows = @[
    row("(/ 1.0 0)", rtDivD, rtFloat(1.0), rtInt(0), "##Inf"),
    row("(/ -1 0.0)", rtDivD, rtInt(-1), rtFloat(0.0), "##-Inf"),
    row("(/ 0 0.0)", rtDivD, rtInt(0), rtFloat(0.0), "##NaN"),
    row("(/ 1.0 1/3)", rtDivD, rtFloat(1.0), third, "3.0"),
    row("(/ 1/3 0.0)", rtDivD, third, rtFloat(0.0), "##Inf"),
    row("(/ 1.0 nil)", rtDivD, rtFloat(1.0), rtNil, "!NullPointerException"),
    row("(/ \"a\" 0.0)", rtDivD, rtStr("a"), rtFloat(0.0), "!ClassCastException"),
    row("(- -0.0 0)", rtSubD, rtFloat(-0.0), rtInt(0), "-0.0"),
    row("(- 0 0.0)", rtSubD, rtInt(0), rtFloat(0.0), "0.0"),
    row("(- 0.5 1/3)", rtSubD, rtFloat(0.5), third, "0.16666666666666669"),
    row("(- 1.0 :k)", rtSubD, rtFloat(1.0), rtKeyword("k"), "!ClassCastException"),
    row("(- -1 -9223372036854775808)", rtSubL, rtInt(-1), rtInt(low(int64)), "9223372036854775807"),
    row("(- -9223372036854775808 1)", rtSubL, rtInt(low(int64)), rtInt(1), "!ArithmeticException"),
    row("(max 0.0 -0.0)", rtMaxD, rtFloat(0.0), rtFloat(-0.0), "0.0"),
    row("(max -0.0 0.0)", rtMaxD, rtFloat(-0.0), rtFloat(0.0), "0.0"),
    row("(max NaN 1.0)", rtMaxD, nan, rtFloat(1.0), "##NaN"),
    row("(max 1.0 NaN)", rtMaxD, rtFloat(1.0), nan, "##NaN"),
    row("(max 1.0 2.5)", rtMaxD, rtFloat(1.0), rtFloat(2.5), "2.5"),
    row("(min 0.0 -0.0)", rtMinD, rtFloat(0.0), rtFloat(-0.0), "-0.0"),
    row("(min -0.0 0.0)", rtMinD, rtFloat(-0.0), rtFloat(0.0), "-0.0"),
    row("(min 1.0 NaN)", rtMinD, rtFloat(1.0), nan, "##NaN"),
    row("(min 1.0 2.5)", rtMinD, rtFloat(1.0), rtFloat(2.5), "1.0"),
    row("(= NaN NaN), one value", rtEqD, nan, nan, "false"),
    row("(= 0.0 -0.0)", rtEqD, rtFloat(0.0), rtFloat(-0.0), "true"),
  ]
  for (what, f, a, b, expected) in rows:
    var actual: string
    try:
      actual = rtPrintStr(f(a, b, 0))
    except RtError as e:
      actual = "!" & e.cls
    check(what & ": expected " & expected & ", got " & actual, actual == expected)
  check("rtEqDB of one NaN", not rtEqDB(nan, nan, 0))
  check("rtBoxD gives a NaN afresh", rtBoxD(nan) != nan and not rtEqB(rtBoxD(nan), nan, 0))
  let one = rtFloat(1.0)
  check("rtBoxD keeps another double", rtBoxD(one) == one)

checkRows()
checkShortestDoubles()
checkPrimitivePaths()
checkPositions()
checkFunctions()
checkValues()
checkVectors()
checkMapsAgainstModel()
checkSortedAgainstModel()
checkLiterals()
checkStrings()
checkBuiltinTable()
checkBigArithmetic()
checkReduceLetsGo()
if failures > 0:
  echo failures, " of ", checks, " checks failed"
  quit(1)
echo "runtime: all ", checks, " checks passed"
