# Part of pellux_runtime.nim (joined to it by `include`): calling values,
# the variadic entries of the arithmetic and sequence builtins, and the
# table of every builtin by its Clojure name.

# ---------------------------------------------------------------- calling

proc rtUnbound*(name: string, pos: RtPos) {.noreturn.} =
  let full = (if '/' in name: name else: "user/" & name)
  rtThrow("IllegalStateException", "Attempting to call unbound fn: #'" & full, pos)

proc rtCall*(f: RtVal, args: openArray[RtVal], pos: RtPos): RtVal =
  case f.kind
  of rtkFn:
    let fn = f.fn
    if not rtAccepts(fn, args.len): rtArityError(args.len, fn.name, pos)
    if not fn.builtin: return fn.impl(args)
    # A builtin called as a value raises without a position: give it this
    # call's.
    try:
      result = fn.impl(args)
    except RtError as e:
      if e.pos == 0: e.pos = pos
      raise
  of rtkVector:
    if args.len != 1: rtArityError(args.len, rtClassName(f), pos)
    # A vector takes only an integer key, cut to an int as intValue does.
    let key = args[0]
    if not rtIsIntegerKind(key): rtThrow("IllegalArgumentException", "Key must be integer", pos)
    let k = rtIntValue(key)
    if k < 0 or k >= rtVecCount(f): rtIndexError(k, rtVecCount(f), pos)
    result = rtVecAt(f, int(k))
  of rtkKeyword, rtkSymbol:
    if args.len < 1 or args.len > 2:
      rtArityError(args.len, (if f.kind == rtkKeyword: ":" & f.name.full else: "clojure.lang.Symbol"), pos)
    result = rtGetImpl(args[0], f, (if args.len == 2: args[1] else: rtNil), pos)
  of rtkMap:
    if args.len < 1 or args.len > 2: rtArityError(args.len, rtClassName(f), pos)
    result = rtGetImpl(f, args[0], (if args.len == 2: args[1] else: rtNil), pos)
  of rtkSet:
    if args.len != 1: rtArityError(args.len, rtClassName(f), pos)
    result = rtGetImpl(f, args[0], rtNil, pos)
  of rtkVar:
    result = rtCall(f.vr.getter(), args, pos)
  of rtkObject:
    result = rtObjInvoke(f.obj, args, pos)
  else:
    rtCastError(f, "clojure.lang.IFn", pos)

# ---------------------------------------------------------------- variadic entries

# One argument: Clojure only casts it to Number, so nil passes.

# (f a) and (f a b) as rtCall makes them, through a builtin's direct
# overload where it has one (its errors carry the call's position already).
# The array is built out of line: inside, its copies and drops kept gcc
# from inlining the direct path into the library's loops.
proc rtCallArray1(f: RtVal, a: RtVal, pos: RtPos): RtVal {.noinline.} = rtCall(f, [a], pos)
proc rtCallArray2(f: RtVal, a, b: RtVal, pos: RtPos): RtVal {.noinline.} = rtCall(f, [a, b], pos)

proc rtCall1*(f: RtVal, a: RtVal, pos: RtPos): RtVal {.inline.} =
  if f.kind == rtkFn and f.fn.unary != nil: f.fn.unary(a, pos) else: rtCallArray1(f, a, pos)

proc rtCall2*(f: RtVal, a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if f.kind == rtkFn and f.fn.binary != nil: f.fn.binary(a, b, pos) else: rtCallArray2(f, a, b, pos)

proc rtCastNumber(a: RtVal, pos: RtPos): RtVal =
  if a.kind notin {rtkNil, rtkInt, rtkBig, rtkRatio, rtkFloat}:
    rtThrow("ClassCastException", "Cannot cast " & rtClassName(a) & " to java.lang.Number", pos)
  a

# Folds args (at least one) from the left through the two-argument op.
template rtFoldLeft(args, op: untyped, pos: RtPos): RtVal =
  var acc = args[0]
  for k in 1 .. args.high: acc = op(acc, args[k], pos)
  acc

proc rtAdd*(a: RtVal, pos: RtPos): RtVal = rtCastNumber(a, pos)

# With two or more arguments Clojure adds them pairwise, never casting the
# first alone.
proc rtAdd*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtInt(0)
  if args.len == 1: return rtAdd(args[0], pos)
  rtFoldLeft(args, rtAdd, pos)

proc rtMul*(a: RtVal, pos: RtPos): RtVal = rtCastNumber(a, pos)

proc rtMul*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtInt(1)
  if args.len == 1: return rtMul(args[0], pos)
  rtFoldLeft(args, rtMul, pos)

proc rtSub*(a: RtVal, pos: RtPos): RtVal = rtNegate(a, pos)

proc rtSub*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "-", pos)
  if args.len == 1: return rtNegate(args[0], pos)
  rtFoldLeft(args, rtSub, pos)

proc rtDiv*(a: RtVal, pos: RtPos): RtVal = rtDiv(rtInt(1), a, pos)

proc rtDiv*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "/", pos)
  if args.len == 1: return rtDiv(args[0], pos)
  rtFoldLeft(args, rtDiv, pos)

proc rtEq*(a: RtVal, pos: RtPos): RtVal = rtTrue
proc rtNotEq*(a: RtVal, pos: RtPos): RtVal = rtFalse

proc rtEq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "=", pos)
  for k in 1 .. args.high:
    if not rtEqB(args[k - 1], args[k], pos): return rtFalse
  rtTrue

proc rtNotEq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "not=", pos)
  rtNot(rtEq(args, pos), pos)

# Chained comparisons stop at the first pair that fails, as Clojure's do.
template rtChain(name, op: untyped, cname: string) =
  proc name*(a: RtVal, pos: RtPos): RtVal = rtTrue
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 1, -1, cname, pos)
    for k in 1 .. args.high:
      if not op(args[k - 1], args[k], pos): return rtFalse
    rtTrue

rtChain(rtLt, rtLtB, "<")
rtChain(rtGt, rtGtB, ">")
rtChain(rtLe, rtLeB, "<=")
rtChain(rtGe, rtGeB, ">=")
rtChain(rtNumEq, rtNumEqB, "==")

proc rtMax*(a: RtVal, pos: RtPos): RtVal = a
proc rtMin*(a: RtVal, pos: RtPos): RtVal = a

proc rtMax*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "max", pos)
  rtFoldLeft(args, rtMax, pos)

proc rtMin*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "min", pos)
  rtFoldLeft(args, rtMin, pos)

proc rtConj*(a: RtVal, pos: RtPos): RtVal = a

proc rtConj*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtMakeVector([])
  rtFoldLeft(args, rtConj, pos)

template rtFixed1(name: untyped, cname: string) =
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 1, 1, cname, pos)
    name(args[0], pos)

template rtFixed2(name: untyped, cname: string) =
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 2, 2, cname, pos)
    name(args[0], args[1], pos)

rtFixed1(rtNot, "not")
rtFixed1(rtInc, "inc")
rtFixed1(rtDec, "dec")
rtFixed1(rtAbs, "abs")
rtFixed1(rtIsZero, "zero?")
rtFixed1(rtIsPos, "pos?")
rtFixed1(rtIsNeg, "neg?")
rtFixed1(rtIsEven, "even?")
rtFixed1(rtIsOdd, "odd?")
rtFixed1(rtCount, "count")
rtFixed1(rtFirst, "first")
rtFixed1(rtRest, "rest")
rtFixed1(rtIsEmpty, "empty?")
rtFixed1(rtIsNil, "nil?")
rtFixed2(rtMod, "mod")
rtFixed2(rtRem, "rem")
rtFixed2(rtQuot, "quot")

proc rtNth*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 3, "nth", pos)
  if args.len == 2: rtNth(args[0], args[1], pos) else: rtNth(args[0], args[1], args[2], pos)

# ---------------------------------------------------------------- the builtins

type
  RtEntryProc* = proc (args: openArray[RtVal], pos: RtPos): RtVal {.nimcall.}

  # A builtin as the emitter reaches it: its Clojure name (in clojure.core),
  # the Nim name of its variadic entry `NIM(args: openArray[RtVal], pos:
  # RtPos): RtVal`, the counts of arguments it takes (maxArgs -1: any), and
  # whether it has the direct overloads `NIM(a, pos)` and `NIM(a, b, pos)`
  # as well.
  RtBuiltinEntry* = object
    name*: string
    nimName*: string
    minArgs*, maxArgs*: int
    one*, two*: bool
    impl*: RtEntryProc
    unary*: RtUnaryProc
    binary*: RtBinaryProc

template rtB(cname: string, entry: untyped, lo, hi: int, direct1, direct2: bool): RtBuiltinEntry =
  RtBuiltinEntry(name: cname, nimName: astToStr(entry), minArgs: lo, maxArgs: hi,
                 one: direct1, two: direct2, impl: entry,
                 unary: (when direct1: (proc (a: RtVal, pos: RtPos): RtVal {.nimcall.} = entry(a, pos)) else: nil),
                 binary: (when direct2: (proc (a, b: RtVal, pos: RtPos): RtVal {.nimcall.} = entry(a, b, pos)) else: nil))

# Every builtin, one entry each; the emitter's own table of builtins
# mirrors the name, Nim name and direct overloads given here.
let rtBuiltinTable* = [
  # arithmetic and comparison
  rtB("+", rtAdd, 0, -1, true, true),
  rtB("-", rtSub, 1, -1, true, true),
  rtB("*", rtMul, 0, -1, true, true),
  rtB("/", rtDiv, 1, -1, true, true),
  rtB("=", rtEq, 1, -1, true, true),
  rtB("not=", rtNotEq, 1, -1, true, true),
  rtB("<", rtLt, 1, -1, true, true),
  rtB(">", rtGt, 1, -1, true, true),
  rtB("<=", rtLe, 1, -1, true, true),
  rtB("==", rtNumEq, 1, -1, true, true),
  rtB(">=", rtGe, 1, -1, true, true),
  rtB("not", rtNot, 1, 1, true, false),
  rtB("inc", rtInc, 1, 1, true, false),
  rtB("dec", rtDec, 1, 1, true, false),
  rtB("mod", rtMod, 2, 2, false, true),
  rtB("rem", rtRem, 2, 2, false, true),
  rtB("quot", rtQuot, 2, 2, false, true),
  rtB("max", rtMax, 1, -1, true, true),
  rtB("min", rtMin, 1, -1, true, true),
  rtB("abs", rtAbs, 1, 1, true, false),
  rtB("zero?", rtIsZero, 1, 1, true, false),
  rtB("pos?", rtIsPos, 1, 1, true, false),
  rtB("neg?", rtIsNeg, 1, 1, true, false),
  rtB("even?", rtIsEven, 1, 1, true, false),
  rtB("odd?", rtIsOdd, 1, 1, true, false),
  rtB("compare", rtCompareOf, 2, 2, false, true),
  rtB("hash", rtHash, 1, 1, true, false),
  # text and printing
  rtB("str", rtStrOf, 0, -1, true, true),
  rtB("print", rtPrint, 0, -1, true, true),
  rtB("println", rtPrintln, 0, -1, true, true),
  rtB("pr", rtPr, 0, -1, false, false),
  rtB("prn", rtPrn, 0, -1, false, false),
  rtB("pr-str", rtPrStrOf, 0, -1, false, false),
  rtB("prn-str", rtPrnStrOf, 0, -1, false, false),
  rtB("print-str", rtPrintStrOf, 0, -1, false, false),
  rtB("println-str", rtPrintlnStrOf, 0, -1, false, false),
  # sequences
  rtB("count", rtCount, 1, 1, true, false),
  rtB("first", rtFirst, 1, 1, true, false),
  rtB("rest", rtRest, 1, 1, true, false),
  rtB("next", rtNext, 1, 1, true, false),
  rtB("second", rtSecond, 1, 1, true, false),
  rtB("last", rtLast, 1, 1, true, false),
  rtB("nth", rtNth, 2, 3, false, true),
  rtB("seq", rtSeq, 1, 1, true, false),
  rtB("cons", rtConsOf, 2, 2, false, true),
  rtB("conj", rtConj, 0, -1, true, true),
  rtB("into", rtInto, 0, 3, false, false),
  rtB("empty", rtEmpty, 1, 1, true, false),
  rtB("not-empty", rtNotEmpty, 1, 1, true, false),
  rtB("empty?", rtIsEmpty, 1, 1, true, false),
  rtB("peek", rtPeek, 1, 1, true, false),
  rtB("pop", rtPop, 1, 1, true, false),
  # collections
  rtB("list", rtList, 0, -1, true, true),
  rtB("vector", rtVector, 0, -1, true, true),
  rtB("vec", rtVec, 1, 1, true, false),
  rtB("subvec", rtSubvec, 2, 3, false, false),
  rtB("hash-map", rtHashMap, 0, -1, false, false),
  rtB("array-map", rtArrayMap, 0, -1, false, false),
  rtB("sorted-map", rtSortedMap, 0, -1, false, false),
  rtB("hash-set", rtHashSet, 0, -1, false, false),
  rtB("sorted-set", rtSortedSet, 0, -1, false, false),
  rtB("set", rtSet, 1, 1, true, false),
  rtB("get", rtGet, 2, 3, false, true),
  rtB("get-in", rtGetIn, 2, 3, false, false),
  rtB("contains?", rtContains, 2, 2, false, true),
  rtB("find", rtFind, 2, 2, false, true),
  rtB("key", rtKey, 1, 1, true, false),
  rtB("val", rtValOf, 1, 1, true, false),
  rtB("keys", rtKeys, 1, 1, true, false),
  rtB("vals", rtVals, 1, 1, true, false),
  rtB("assoc", rtAssoc, 3, -1, false, false),
  rtB("assoc-in", rtAssocIn, 3, 3, false, false),
  rtB("dissoc", rtDissoc, 1, -1, false, false),
  rtB("disj", rtDisj, 1, -1, false, false),
  rtB("update", rtUpdate, 3, -1, false, false),
  rtB("update-in", rtUpdateIn, 3, -1, false, false),
  rtB("merge", rtMerge, 0, -1, false, false),
  rtB("merge-with", rtMergeWith, 1, -1, false, false),
  rtB("select-keys", rtSelectKeys, 2, 2, false, false),
  rtB("zipmap", rtZipmap, 2, 2, false, false),
  # names, characters, conversions, vars
  rtB("keyword", rtKeywordOf, 1, 2, false, false),
  rtB("symbol", rtSymbolOf, 1, 2, false, false),
  rtB("name", rtName, 1, 1, true, false),
  rtB("namespace", rtNamespace, 1, 1, true, false),
  rtB("char", rtCharOf, 1, 1, true, false),
  rtB("int", rtIntOf, 1, 1, true, false),
  rtB("long", rtLongOf, 1, 1, true, false),
  rtB("deref", rtDeref, 1, 1, true, false),
  # predicates
  rtB("nil?", rtIsNil, 1, 1, true, false),
  rtB("some?", rtIsSome, 1, 1, true, false),
  rtB("true?", rtIsTrue, 1, 1, true, false),
  rtB("false?", rtIsFalse, 1, 1, true, false),
  rtB("boolean?", rtIsBoolean, 1, 1, true, false),
  rtB("map?", rtIsMap, 1, 1, true, false),
  rtB("set?", rtIsSet, 1, 1, true, false),
  rtB("vector?", rtIsVector, 1, 1, true, false),
  rtB("list?", rtIsList, 1, 1, true, false),
  rtB("seq?", rtIsSeq, 1, 1, true, false),
  rtB("coll?", rtIsColl, 1, 1, true, false),
  rtB("sequential?", rtIsSequential, 1, 1, true, false),
  rtB("associative?", rtIsAssociative, 1, 1, true, false),
  rtB("keyword?", rtIsKeyword, 1, 1, true, false),
  rtB("symbol?", rtIsSymbol, 1, 1, true, false),
  rtB("string?", rtIsString, 1, 1, true, false),
  rtB("char?", rtIsChar, 1, 1, true, false),
  rtB("fn?", rtIsFn, 1, 1, true, false),
  rtB("ifn?", rtIsIFn, 1, 1, true, false),
  rtB("number?", rtIsNumber, 1, 1, true, false),
  rtB("integer?", rtIsInteger, 1, 1, true, false),
  rtB("int?", rtIsInt, 1, 1, true, false),
  rtB("double?", rtIsDouble, 1, 1, true, false),
  rtB("float?", rtIsFloat, 1, 1, true, false),
  rtB("ratio?", rtIsRatio, 1, 1, true, false),
  rtB("rational?", rtIsRational, 1, 1, true, false),
  rtB("decimal?", rtIsDecimal, 1, 1, true, false),
  rtB("NaN?", rtIsNaN, 1, 1, true, false),
  rtB("infinite?", rtIsInfinite, 1, 1, true, false),
  # functions and the combinators
  rtB("apply", rtApply, 2, -1, false, false),
  rtB("partial", rtPartial, 1, -1, false, false),
  rtB("comp", rtComp, 0, -1, false, false),
  rtB("complement", rtComplement, 1, 1, false, false),
  rtB("juxt", rtJuxt, 1, -1, false, false),
  rtB("constantly", rtConstantly, 1, 1, false, false),
  rtB("identity", rtIdentity, 1, 1, true, false),
  rtB("fnil", rtFnil, 2, 4, false, false),
  rtB("every-pred", rtEveryPred, 1, -1, false, false),
  rtB("some-fn", rtSomeFn, 1, -1, false, false),
  rtB("memoize", rtMemoize, 1, 1, false, false),
  rtB("trampoline", rtTrampoline, 1, -1, false, false),
  # what the macros' expansions call
  rtB("seq-to-map-for-destructuring", rtSeqToMapForDestructuring, 1, 1, true, false),
  rtB("unchecked-inc", rtUncheckedInc, 1, 1, true, false),
  # state
  rtB("atom", rtAtom, 1, -1, true, false),
  rtB("swap!", rtSwap, 2, -1, false, false),
  rtB("swap-vals!", rtSwapVals, 2, -1, false, false),
  rtB("reset!", rtReset, 2, 2, false, true),
  rtB("reset-vals!", rtResetVals, 2, 2, false, false),
  rtB("compare-and-set!", rtCompareAndSet, 3, 3, false, false),
  rtB("add-watch", rtAddWatch, 3, 3, false, false),
  rtB("remove-watch", rtRemoveWatch, 2, 2, false, false),
  rtB("set-validator!", rtSetValidator, 2, 2, false, false),
  rtB("get-validator", rtGetValidator, 1, 1, false, false),
  rtB("volatile!", rtVolatile, 1, 1, false, false),
  rtB("vswap!", rtVswap, 2, -1, false, false),
  rtB("vreset!", rtVreset, 2, 2, false, false),
  rtB("volatile?", rtIsVolatile, 1, 1, false, false),
  rtB("force", rtForce, 1, 1, false, false),
  rtB("realized?", rtIsRealized, 1, 1, false, false),
  rtB("delay?", rtIsDelay, 1, 1, false, false),
  # exceptions
  rtB("ex-info", rtExInfo, 2, 3, false, false),
  rtB("ex-message", rtExMessage, 1, 1, true, false),
  rtB("ex-data", rtExData, 1, 1, true, false),
  rtB("ex-cause", rtExCause, 1, 1, true, false),
  rtB("instance?", rtIsInstanceOf, 2, 2, false, true),
  rtB("class", rtClassOf, 1, 1, true, false),
  rtB("type", rtTypeOf, 1, 1, true, false),
  rtB(".getMessage", rtGetMessage, 1, 1, true, false),
  rtB(".getLocalizedMessage", rtGetLocalizedMessage, 1, 1, true, false),
  rtB(".getCause", rtGetCause, 1, 1, true, false),
  rtB(".getData", rtGetData, 1, 1, true, false),
  rtB(".toString", rtToStringMethod, 1, 1, true, false),
  # namespaces
  rtB("ns-name", rtNsName, 1, 1, true, false),
]

proc rtBuiltinFn(entry: RtBuiltinEntry): RtVal =
  let impl = entry.impl
  let f = proc (args: openArray[RtVal]): RtVal = impl(args, 0)
  RtVal(kind: rtkFn, fn: RtFnData(name: "clojure.core/" & entry.name, arity: -1, builtin: true, impl: f,
                                  unary: entry.unary, binary: entry.binary))

proc rtMakeBuiltins(): seq[RtVal] =
  for entry in rtBuiltinTable: result.add rtBuiltinFn(entry)

# The table's indices in the order of the names, for a binary search.
proc rtSortedBuiltins(): seq[int] =
  for k in 0 ..< rtBuiltinTable.len:
    result.add k
    var j = result.high
    while j > 0 and rtBuiltinTable[result[j - 1]].name > rtBuiltinTable[result[j]].name:
      swap(result[j - 1], result[j])
      dec j

# Each builtin is one value, made once, as each is one var's value in
# Clojure: (= inc inc) is true, and naming one in a loop allocates nothing.
let rtBuiltinValues = rtMakeBuiltins()
let rtBuiltinOrder = rtSortedBuiltins()

proc rtLibraryBuiltin(name: string): RtVal

proc rtBuiltin*(name: string): RtVal =
  var lo = 0
  var hi = rtBuiltinOrder.high
  while lo <= hi:
    let mid = (lo + hi) div 2
    let k = rtBuiltinOrder[mid]
    let c = cmp(rtBuiltinTable[k].name, name)
    if c == 0: return rtBuiltinValues[k]
    if c < 0: lo = mid + 1 else: hi = mid - 1
  rtLibraryBuiltin(name)
