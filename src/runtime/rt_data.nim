# Part of pellux_runtime.nim (joined to it by `include`): the functions on
# data that clojure.core gives (get, assoc, keys, into, merge, ...), the
# predicates on kinds, and the conversions between names, characters and
# numbers. Each takes its arguments as the builtin's variadic entry gets
# them; rt_builtins.nim names them.

proc rtNeedArgs(args: openArray[RtVal], lo, hi: int, name: string, pos: RtPos) {.inline.} =
  if args.len < lo or (hi >= 0 and args.len > hi): rtArityError(args.len, "clojure.core/" & name, pos)

# Util.isInteger: a long or a bigint.
proc rtIsIntegerKind(v: RtVal): bool {.inline.} = v.kind in {rtkInt, rtkBig}

# Number.intValue of an integer: its low 32 bits.
proc rtIntValue(v: RtVal): int64 =
  let wide = (if v.kind == rtkInt: v.i else: rtbLow64(v.big.val))
  int64(cast[int32](uint32(cast[uint64](wide) and 0xFFFF_FFFF'u64)))

# ---------------------------------------------------------------- lookup

proc rtGetImpl(coll, key, notFound: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkMap:
    var v: RtVal
    if rtMapGet(coll.map, key, v, pos): v else: notFound
  of rtkSet:
    var v: RtVal
    if rtMapGet(coll.set.m, key, v, pos): v else: notFound
  of rtkVector:
    if not rtIsIntegerKind(key): return notFound
    let k = rtIntValue(key)
    if k >= 0 and k < rtVecCount(coll): rtVecAt(coll, int(k)) else: notFound
  of rtkString:
    if not rtNumeric(key): return notFound
    let k = (if rtIsIntegerKind(key): rtIntValue(key) else: int64(cast[int32](rtJavaLong(rtToFloat(key)))))
    if k >= 0 and k < rtUnitCount(coll.str): rtChar(rtUnitAt(coll.str, int(k))) else: notFound
  else: notFound

proc rtGet*(coll, key: RtVal, pos: RtPos): RtVal = rtGetImpl(coll, key, rtNil, pos)
proc rtGet*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 3, "get", pos)
  rtGetImpl(args[0], args[1], (if args.len == 3: args[2] else: rtNil), pos)

proc rtContainsB(coll, key: RtVal, pos: RtPos): bool =
  case coll.kind
  of rtkNil: false
  of rtkMap:
    var v: RtVal
    rtMapGet(coll.map, key, v, pos)
  of rtkSet:
    var v: RtVal
    rtMapGet(coll.set.m, key, v, pos)
  of rtkVector:
    if not rtIsIntegerKind(key): return false
    let k = rtIntValue(key)
    k >= 0 and k < rtVecCount(coll)
  of rtkString:
    if not rtNumeric(key): return false
    let k = (if rtIsIntegerKind(key): rtIntValue(key) else: rtJavaLong(rtToFloat(key)))
    k >= 0 and k < rtUnitCount(coll.str)
  else:
    rtThrow("IllegalArgumentException", "contains? not supported on type: " & rtClassName(coll), pos)

proc rtContains*(coll, key: RtVal, pos: RtPos): RtVal = rtBool(rtContainsB(coll, key, pos))
proc rtContains*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "contains?", pos)
  rtContains(args[0], args[1], pos)

# RT.find: the entry of the key, or nil.
proc rtFind*(coll, key: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil: rtNil
  of rtkMap:
    var v: RtVal
    if rtMapGet(coll.map, key, v, pos): rtMapEntry(key, v) else: rtNil
  of rtkVector:
    if rtContainsB(coll, key, pos): rtMapEntry(key, rtVecAt(coll, int(rtIntValue(key)))) else: rtNil
  else: rtCastError(coll, "java.util.Map", pos)
proc rtFind*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "find", pos)
  rtFind(args[0], args[1], pos)

proc rtEntryPart(e: RtVal, k: int, pos: RtPos): RtVal =
  if e.kind != rtkVector or not e.vec.entry: rtCastError(e, "java.util.Map$Entry", pos)
  rtVecAt(e, k)

proc rtKey*(e: RtVal, pos: RtPos): RtVal = rtEntryPart(e, 0, pos)
proc rtKey*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "key", pos)
  rtKey(args[0], pos)
proc rtValOf*(e: RtVal, pos: RtPos): RtVal = rtEntryPart(e, 1, pos)
proc rtValOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "val", pos)
  rtValOf(args[0], pos)

# keys and vals: a seq, or nil for none; every element must be an entry.
proc rtEntryParts(coll: RtVal, k: int, origin: RtArrOrigin, pos: RtPos): RtVal =
  if coll.kind == rtkMap:
    var items = newSeqOfCap[RtVal](coll.map.cnt)
    for (key, v) in rtMapPairs(coll.map): items.add(if k == 0: key else: v)
    return rtArrSeq(items, origin)
  if not rtIsSeqable(coll): rtNoSeq(coll, pos)
  var items: seq[RtVal]
  for e in rtItems(coll): items.add rtEntryPart(e, k, pos)
  rtArrSeq(items, origin)

proc rtKeys*(coll: RtVal, pos: RtPos): RtVal = rtEntryParts(coll, 0, raoKeys, pos)
proc rtKeys*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "keys", pos)
  rtKeys(args[0], pos)
proc rtVals*(coll: RtVal, pos: RtPos): RtVal = rtEntryParts(coll, 1, raoVals, pos)
proc rtVals*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "vals", pos)
  rtVals(args[0], pos)

# ---------------------------------------------------------------- change

proc rtAssoc1(coll, key, val: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil: rtMapVal(rtMapAssoc(rtEmptyArrayMap(), key, val, pos))
  of rtkMap: rtMapVal(rtMapAssoc(coll.map, key, val, pos))
  of rtkVector:
    if not rtIsIntegerKind(key): rtThrow("IllegalArgumentException", "Key must be integer", pos)
    let k = rtIntValue(key)
    if k == rtVecCount(coll): rtVecConj(coll, val)
    elif k >= 0 and k < rtVecCount(coll): rtVecAssoc(coll, int(k), val)
    else: rtIndexError(k, rtVecCount(coll), pos)
  else: rtCastError(coll, "clojure.lang.Associative", pos)

proc rtAssoc*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, -1, "assoc", pos)
  if args.len mod 2 == 0:
    rtThrow("IllegalArgumentException", "assoc expects even number of arguments after map/vector, found odd number", pos)
  result = args[0]
  var k = 1
  while k < args.len:
    result = rtAssoc1(result, args[k], args[k + 1], pos)
    k += 2

proc rtDissoc*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "dissoc", pos)
  result = args[0]
  for k in 1 ..< args.len:
    case result.kind
    of rtkNil: return rtNil
    of rtkMap: result = rtMapVal(rtMapWithout(result.map, args[k], pos))
    else: rtCastError(result, "clojure.lang.IPersistentMap", pos)

proc rtDisj*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "disj", pos)
  result = args[0]
  for k in 1 ..< args.len:
    case result.kind
    of rtkNil: return rtNil
    of rtkSet: result = rtSetVal(rtSetDisj(result.set, args[k], pos))
    else: rtCastError(result, "clojure.lang.IPersistentSet", pos)

proc rtConsOf*(x, coll: RtVal, pos: RtPos): RtVal = rtConsOnto(x, coll, pos)
proc rtConsOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "cons", pos)
  rtConsOnto(args[0], args[1], pos)

proc rtPeek*(coll: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil: rtNil
  of rtkVector: (if rtVecCount(coll) == 0: rtNil else: rtVecAt(coll, rtVecCount(coll) - 1))
  of rtkList: (if coll.lst == nil: rtNil else: coll.lst.head)
  else: rtCastError(coll, "clojure.lang.IPersistentStack", pos)
proc rtPeek*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "peek", pos)
  rtPeek(args[0], pos)

proc rtPop*(coll: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil: rtNil
  of rtkVector:
    if rtVecCount(coll) == 0: rtThrow("IllegalStateException", "Can't pop empty vector", pos)
    rtVecPop(coll)
  of rtkList:
    if coll.lst == nil: rtThrow("IllegalStateException", "Can't pop empty list", pos)
    rtListVal(coll.lst.tail)
  else: rtCastError(coll, "clojure.lang.IPersistentStack", pos)
proc rtPop*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "pop", pos)
  rtPop(args[0], pos)

proc rtIntoWith(to, xform, src: RtVal, pos: RtPos): RtVal

proc rtInto*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 0, 3, "into", pos)
  if args.len == 0: return rtMakeVector([])
  result = args[0]
  if args.len == 1: return
  if args.len == 3: return rtIntoWith(args[0], args[1], args[2], pos)
  let src = args[1]
  if not rtIsSeqable(src): rtNoSeq(src, pos)
  for x in rtItems(src): result = rtConj(result, x, pos)

proc rtMerge*(args: openArray[RtVal], pos: RtPos): RtVal =
  var any = false
  for m in args:
    if rtTruthy(m): any = true
  if not any: return rtNil
  result = args[0]
  for k in 1 ..< args.len:
    result = rtConj((if rtTruthy(result): result else: rtMapVal(rtEmptyArrayMap())), args[k], pos)

proc rtMergeWith*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "merge-with", pos)
  let f = args[0]
  var any = false
  for k in 1 ..< args.len:
    if rtTruthy(args[k]): any = true
  if not any: return rtNil
  result = args[1]
  for k in 2 ..< args.len:
    var acc = (if rtTruthy(result): result else: rtMapVal(rtEmptyArrayMap()))
    let m = args[k]
    if m.kind == rtkNil: continue
    if not rtIsSeqable(m): rtNoSeq(m, pos)
    for e in rtItems(m):
      let key = rtEntryPart(e, 0, pos)
      let v = rtEntryPart(e, 1, pos)
      if rtContainsB(acc, key, pos):
        acc = rtAssoc1(acc, key, rtCall(f, [rtGetImpl(acc, key, rtNil, pos), v], pos), pos)
      else:
        acc = rtAssoc1(acc, key, v, pos)
    result = acc

# (apply f x args): f called with x first, then the rest.
proc rtApplyWith(f, x: RtVal, rest: openArray[RtVal], pos: RtPos): RtVal =
  var callArgs = newSeqOfCap[RtVal](rest.len + 1)
  callArgs.add x
  for a in rest: callArgs.add a
  rtCall(f, callArgs, pos)

proc rtUpdate*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, -1, "update", pos)
  let m = args[0]
  let k = args[1]
  rtAssoc1(m, k, rtApplyWith(args[2], rtGetImpl(m, k, rtNil, pos), args[3 .. ^1], pos), pos)

proc rtPathKeys(ks: RtVal, pos: RtPos): seq[RtVal] =
  if not rtIsSeqable(ks): rtNoSeq(ks, pos)
  rtToArray(ks)

proc rtGetIn*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 3, "get-in", pos)
  result = args[0]
  let missing = args.len == 3
  for k in rtPathKeys(args[1], pos):
    if missing:
      # A not-found value must tell a missing key from a key holding nil.
      if not (result.kind in {rtkMap, rtkSet, rtkVector, rtkString} and rtContainsB(result, k, pos)):
        return args[2]
    result = rtGetImpl(result, k, rtNil, pos)

proc rtAssocInPath(m: RtVal, ks: openArray[RtVal], v: RtVal, pos: RtPos): RtVal =
  let k = (if ks.len == 0: rtNil else: ks[0])
  if ks.len > 1: rtAssoc1(m, k, rtAssocInPath(rtGetImpl(m, k, rtNil, pos), ks[1 .. ^1], v, pos), pos)
  else: rtAssoc1(m, k, v, pos)

proc rtAssocIn*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, 3, "assoc-in", pos)
  rtAssocInPath(args[0], rtPathKeys(args[1], pos), args[2], pos)

proc rtUpdateInPath(m: RtVal, ks: openArray[RtVal], f: RtVal, rest: openArray[RtVal], pos: RtPos): RtVal =
  let k = (if ks.len == 0: rtNil else: ks[0])
  if ks.len > 1: rtAssoc1(m, k, rtUpdateInPath(rtGetImpl(m, k, rtNil, pos), ks[1 .. ^1], f, rest, pos), pos)
  else: rtAssoc1(m, k, rtApplyWith(f, rtGetImpl(m, k, rtNil, pos), rest, pos), pos)

proc rtUpdateIn*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, -1, "update-in", pos)
  rtUpdateInPath(args[0], rtPathKeys(args[1], pos), args[2], args[3 .. ^1], pos)

proc rtSelectKeys*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "select-keys", pos)
  result = rtMapVal(rtEmptyArrayMap())
  for k in rtPathKeys(args[1], pos):
    let e = rtFind(args[0], k, pos)
    if e.kind != rtkNil: result = rtConj(result, e, pos)

proc rtZipmap*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "zipmap", pos)
  # Both walked in step, as far as the shorter goes: either may be endless
  # ((zipmap ks (range))).
  var ks = rtSeqOf(args[0], pos)
  var vs = rtSeqOf(args[1], pos)
  var m = rtEmptyArrayMap()
  while ks.kind != rtkNil and vs.kind != rtkNil:
    m = rtMapAssoc(m, rtFirst(ks, pos), rtFirst(vs, pos), pos)
    ks = rtNext(ks, pos)
    vs = rtNext(vs, pos)
  rtMapVal(m)

# ---------------------------------------------------------------- building

proc rtNoValueFor(key: RtVal, pos: RtPos) {.noreturn.} =
  rtThrow("IllegalArgumentException", "No value supplied for key: " & rtToStr(key), pos)

proc rtMapOfPairs(m: RtMapRef, args: openArray[RtVal], pos: RtPos): RtMapRef =
  result = m
  var k = 0
  while k < args.len:
    if k + 1 >= args.len: rtNoValueFor(args[k], pos)
    result = rtMapAssoc(result, args[k], args[k + 1], pos)
    k += 2

proc rtHashMap*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtMapVal(rtMapOfPairs(rtEmptyHashMap(), args, pos))

proc rtSortedMap*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtMapVal(rtMapOfPairs(rtEmptySortedMap(), args, pos))

# array-map keeps every entry in one array, however many, as
# PersistentArrayMap.createAsIfByAssoc does: a later equal key replaces the
# value where the first stands.
proc rtArrayMap*(args: openArray[RtVal], pos: RtPos): RtVal =
  var m = rtEmptyArrayMap()
  var k = 0
  while k < args.len:
    if k + 1 >= args.len: rtNoValueFor(args[k], pos)
    let at = rtArrayIndex(m, args[k])
    if at >= 0: m.kvs[at + 1] = args[k + 1]
    else:
      m.kvs.add args[k]
      m.kvs.add args[k + 1]
      inc m.cnt
    k += 2
  rtMapVal(m)

proc rtSetOfItems(s: RtSetRef, items: openArray[RtVal], pos: RtPos): RtVal =
  var r = s
  for x in items: r = rtSetConj(r, x, pos)
  rtSetVal(r)

proc rtHashSet*(args: openArray[RtVal], pos: RtPos): RtVal = rtSetOfItems(rtEmptyHashSet(), args, pos)
proc rtSortedSet*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtSetOfItems(RtSetRef(m: rtEmptySortedMap()), args, pos)

proc rtSet*(coll: RtVal, pos: RtPos): RtVal =
  if coll.kind == rtkSet and coll.set.m.shape != rmsSorted: return coll
  if not rtIsSeqable(coll): rtNoSeq(coll, pos)
  var s = rtEmptyHashSet()
  for x in rtItems(coll): s = rtSetConj(s, x, pos)
  rtSetVal(s)
proc rtSet*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "set", pos)
  rtSet(args[0], pos)

proc rtVec*(coll: RtVal, pos: RtPos): RtVal =
  if coll.kind == rtkVector and not coll.vec.entry: return coll
  if not rtIsSeqable(coll):
    rtThrow("RuntimeException", "Unable to convert: class " & rtClassName(coll) & " to Object[]", pos)
  result = rtEmptyVec()
  for x in rtItems(coll): result = rtVecConj(result, x)
proc rtVec*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "vec", pos)
  rtVec(args[0], pos)

proc rtSeq*(coll: RtVal, pos: RtPos): RtVal = rtSeqOf(coll, pos)
proc rtSeq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "seq", pos)
  rtSeqOf(args[0], pos)

proc rtEmpty*(coll: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkList, rtkSeq: rtEmptyListVal
  of rtkVector: (if coll.vec.entry: rtNil else: rtEmptyVec())
  of rtkMap: rtMapVal(rtEmptyLike(coll.map))
  of rtkSet: rtSetVal(RtSetRef(m: rtEmptyLike(coll.set.m)))
  else: rtNil
proc rtEmpty*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "empty", pos)
  rtEmpty(args[0], pos)

proc rtNotEmpty*(coll: RtVal, pos: RtPos): RtVal =
  if rtIsEmptyB(coll, pos): rtNil else: coll
proc rtNotEmpty*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "not-empty", pos)
  rtNotEmpty(args[0], pos)

proc rtSubvec*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 3, "subvec", pos)
  let v = args[0]
  let start = rtIndexOf(args[1], pos)
  if v.kind != rtkVector: rtCastError(v, "clojure.lang.IPersistentVector", pos)
  let stop = (if args.len == 3: rtIndexOf(args[2], pos) else: int64(rtVecCount(v)))
  if start < 0 or stop < start or stop > rtVecCount(v): rtIndexError(stop, rtVecCount(v), pos)
  result = rtEmptyVec()
  for k in start ..< stop: result = rtVecConj(result, rtVecAt(v, int(k)))

proc rtSecond*(coll: RtVal, pos: RtPos): RtVal = rtFirst(rtNext(coll, pos), pos)
proc rtSecond*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "second", pos)
  rtSecond(args[0], pos)

proc rtLast*(coll: RtVal, pos: RtPos): RtVal =
  if coll.kind == rtkVector:
    return (if rtVecCount(coll) == 0: rtNil else: rtVecAt(coll, rtVecCount(coll) - 1))
  if not rtIsSeqable(coll): rtNoSeq(coll, pos)
  result = rtNil
  for x in rtItems(coll): result = x
proc rtLast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "last", pos)
  rtLast(args[0], pos)

proc rtNext*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "next", pos)
  rtNext(args[0], pos)

# ---------------------------------------------------------------- compare, hash

proc rtCompareOf*(a, b: RtVal, pos: RtPos): RtVal = rtInt(rtCompare(a, b, pos))
proc rtCompareOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "compare", pos)
  rtCompareOf(args[0], args[1], pos)

proc rtHash*(a: RtVal, pos: RtPos): RtVal = rtInt(int64(cast[int32](rtHashOf(a))))
proc rtHash*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "hash", pos)
  rtHash(args[0], pos)

# ---------------------------------------------------------------- names

proc rtNamed(v: RtVal, pos: RtPos): RtNameRef =
  if v.kind notin {rtkKeyword, rtkSymbol}: rtCastError(v, "clojure.lang.Named", pos)
  v.name

proc rtName*(a: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkString: a else: rtStr(rtLocalName(rtNamed(a, pos)))
proc rtName*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "name", pos)
  rtName(args[0], pos)

proc rtNamespace*(a: RtVal, pos: RtPos): RtVal =
  let n = rtNamed(a, pos)
  if n.slash < 0: rtNil else: rtStr(rtNsOf(n))
proc rtNamespace*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "namespace", pos)
  rtNamespace(args[0], pos)

proc rtQualified(ns, name: RtVal, pos: RtPos): string =
  if name.kind != rtkString: rtCastError(name, "java.lang.String", pos)
  if ns.kind == rtkNil: return name.str.s
  if ns.kind != rtkString: rtCastError(ns, "java.lang.String", pos)
  ns.str.s & "/" & name.str.s

proc rtKeywordOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 2, "keyword", pos)
  if args.len == 2: return rtKeyword(rtQualified(args[0], args[1], pos))
  let a = args[0]
  case a.kind
  of rtkKeyword: a
  of rtkSymbol: rtKeyword(a.name.full)
  of rtkString: rtKeyword(a.str.s)
  else: rtNil

proc rtSymbolOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 2, "symbol", pos)
  if args.len == 2: return rtSymbol(rtQualified(args[0], args[1], pos))
  let a = args[0]
  case a.kind
  of rtkSymbol: a
  of rtkKeyword: rtSymbol(a.name.full)
  of rtkString: rtSymbol(a.str.s)
  of rtkVar: rtSymbol(a.vr.name)
  else: rtThrow("IllegalArgumentException", "no conversion to symbol", pos)

# ---------------------------------------------------------------- conversions

# RT.longCast of a number or character.
proc rtLongValue(a: RtVal, pos: RtPos): int64 =
  case a.kind
  of rtkInt: a.i
  of rtkChar: int64(a.c)
  of rtkBig:
    if not rtbFitsInt(a.big.val):
      rtThrow("IllegalArgumentException", "Value out of range for long: " & rtbToString(a.big.val), pos)
    rtbLow64(a.big.val)
  of rtkRatio:
    let q = rtbQuot(a.rat.num, a.rat.den)
    if not rtbFitsInt(q): rtThrow("IllegalArgumentException", "Value out of range for long: " & rtbToString(q), pos)
    rtbLow64(q)
  of rtkFloat, rtkDecimal:
    let f = rtToFloat(a)
    if f != f or f < -9.223372036854775808e18 or f >= 9.223372036854775807e18:
      rtThrow("IllegalArgumentException", "Value out of range for long: " & rtToStr(a), pos)
    int64(f)
  else: rtNotNumber(a, pos)

proc rtLongOf*(a: RtVal, pos: RtPos): RtVal = rtInt(rtLongValue(a, pos))
proc rtLongOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "long", pos)
  rtLongOf(args[0], pos)

proc rtIntOf*(a: RtVal, pos: RtPos): RtVal =
  if not rtNumeric(a) and a.kind != rtkChar: rtCastError(a, "java.lang.Character", pos)
  # RT.intCast(double): checked against int's range itself, NaN is 0
  if a.kind == rtkFloat:
    if a.f < -2147483648.0 or a.f > 2147483647.0:
      rtThrow("IllegalArgumentException", "Value out of range for int: " & rtToStr(a), pos)
    return rtInt(if a.f != a.f: 0'i64 else: int64(a.f))
  let n = rtLongValue(a, pos)
  if n < int64(low(int32)) or n > int64(high(int32)): rtThrow("ArithmeticException", "integer overflow", pos)
  rtInt(n)
proc rtIntOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "int", pos)
  rtIntOf(args[0], pos)

proc rtCharOf*(a: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkChar: return a
  if not rtNumeric(a): rtNotNumber(a, pos)
  let n = (if a.kind in {rtkFloat, rtkDecimal}: rtJavaLong(rtToFloat(a)) else: rtLongValue(a, pos))
  if n < 0 or n > 0xFFFF: rtThrow("IllegalArgumentException", "Value out of range for char: " & rtToStr(a), pos)
  rtChar(int(n))
proc rtCharOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "char", pos)
  rtCharOf(args[0], pos)

proc rtDeref*(a: RtVal, pos: RtPos): RtVal =
  case a.kind
  of rtkVar: a.vr.getter()
  of rtkObject: rtObjDeref(a.obj, pos)
  else: rtCastError(a, "java.util.concurrent.Future", pos)
proc rtDeref*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "deref", pos)
  rtDeref(args[0], pos)

# ---------------------------------------------------------------- predicates

proc rtDoubleOfNumber(a: RtVal, pos: RtPos): float64 =
  if not rtNumeric(a): rtNotNumber(a, pos)
  rtToFloat(a)

template rtPredicate(name: untyped, cname: string, test: untyped) =
  proc name*(a {.inject.}: RtVal, pos: RtPos): RtVal = rtBool(test)
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 1, 1, cname, pos)
    name(args[0], pos)

rtPredicate(rtIsMap, "map?", a.kind == rtkMap)
rtPredicate(rtIsSet, "set?", a.kind == rtkSet)
rtPredicate(rtIsVector, "vector?", a.kind == rtkVector)
rtPredicate(rtIsList, "list?", a.kind == rtkList)
rtPredicate(rtIsSeq, "seq?", a.kind in {rtkList, rtkSeq})
rtPredicate(rtIsColl, "coll?", a.kind in {rtkList, rtkVector, rtkMap, rtkSet, rtkSeq})
rtPredicate(rtIsSequential, "sequential?", a.kind in {rtkList, rtkVector, rtkSeq})
rtPredicate(rtIsAssociative, "associative?", a.kind in {rtkMap, rtkVector})
rtPredicate(rtIsKeyword, "keyword?", a.kind == rtkKeyword)
rtPredicate(rtIsSymbol, "symbol?", a.kind == rtkSymbol)
rtPredicate(rtIsString, "string?", a.kind == rtkString)
rtPredicate(rtIsChar, "char?", a.kind == rtkChar)
rtPredicate(rtIsNumber, "number?", rtNumeric(a))
rtPredicate(rtIsInteger, "integer?", a.kind in {rtkInt, rtkBig})
rtPredicate(rtIsInt, "int?", a.kind == rtkInt)
rtPredicate(rtIsDouble, "double?", a.kind == rtkFloat)
rtPredicate(rtIsFloat, "float?", a.kind == rtkFloat)
rtPredicate(rtIsRatio, "ratio?", a.kind == rtkRatio)
rtPredicate(rtIsRational, "rational?", a.kind in {rtkInt, rtkBig, rtkRatio, rtkDecimal})
rtPredicate(rtIsDecimal, "decimal?", a.kind == rtkDecimal)
rtPredicate(rtIsFn, "fn?", a.kind == rtkFn)
rtPredicate(rtIsIFn, "ifn?", a.kind in {rtkFn, rtkKeyword, rtkSymbol, rtkMap, rtkSet, rtkVector, rtkVar} or
  (a.kind == rtkObject and rtObjCallable(a.obj)))
rtPredicate(rtIsBoolean, "boolean?", a.kind == rtkBool)
rtPredicate(rtIsTrue, "true?", a.kind == rtkBool and a.b)
rtPredicate(rtIsFalse, "false?", a.kind == rtkBool and not a.b)
rtPredicate(rtIsSome, "some?", a.kind != rtkNil)

# NaN? and infinite? take a double: any number, read as one.
proc rtIsNaN*(a: RtVal, pos: RtPos): RtVal =
  let f = rtDoubleOfNumber(a, pos)
  rtBool(f != f)
proc rtIsNaN*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "NaN?", pos)
  rtIsNaN(args[0], pos)

proc rtIsInfinite*(a: RtVal, pos: RtPos): RtVal =
  let f = rtDoubleOfNumber(a, pos)
  rtBool(f == Inf or f == NegInf)
proc rtIsInfinite*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "infinite?", pos)
  rtIsInfinite(args[0], pos)
