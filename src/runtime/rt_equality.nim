# Part of pellux_runtime.nim (joined to it by `include`): =, hash and
# compare, as Clojure's Util.equiv, Util.hasheq and Util.compare have them.

proc rtSequentialKind(v: RtVal): bool {.inline.} = v.kind in {rtkList, rtkVector, rtkSeq}

# Numbers.equal compares only within one category: integers, ratios,
# decimals, doubles.
proc rtCategory(v: RtVal): int =
  case v.kind
  of rtkInt, rtkBig: 0
  of rtkRatio: 1
  of rtkDecimal: 2
  else: 3

proc rtSequentialEquiv(a, b: RtVal): bool =
  if a.kind == rtkVector and b.kind == rtkVector:
    if rtVecCount(a) != rtVecCount(b): return false
    for k in 0 ..< rtVecCount(a):
      if not rtEquiv(rtVecAt(a, k), rtVecAt(b, k)): return false
    return true
  if a.kind == rtkList and b.kind == rtkList:
    if rtCountOf(a, 0) != rtCountOf(b, 0): return false
    var x {.cursor.} = a.lst
    var y {.cursor.} = b.lst
    while x != nil:
      if not rtEquiv(x.head, y.head): return false
      x = x.tail
      y = y.tail
    return true
  let xs = rtToArray(a)
  var k = 0
  for y in rtItems(b):
    if k >= xs.len or not rtEquiv(xs[k], y): return false
    inc k
  k == xs.len

proc rtMapEquiv(a, b: RtMapRef): bool =
  if a.cnt != b.cnt: return false
  for (k, v) in rtMapPairs(a):
    var other: RtVal
    if not rtMapGet(b, k, other, 0) or not rtEquiv(v, other): return false
  true

proc rtEquiv(a, b: RtVal): bool =
  if a.kind == rtkInt and b.kind == rtkInt: return a.i == b.i
  # Identity first, as Util.equiv does: a NaN held in one place equals itself.
  if rtSame(a, b): return true
  case a.kind
  of rtkInt, rtkBig, rtkRatio, rtkDecimal, rtkFloat:
    if not rtNumeric(b): return false
    if rtCategory(a) != rtCategory(b): return false
    rtCompareNum(a, b, 0) == 0
  of rtkUnbound, rtkNil, rtkBool, rtkFn, rtkRegex, rtkVar: false
  of rtkObject: b.kind == rtkObject and rtObjEquiv(a.obj, b.obj)
  of rtkString: b.kind == rtkString and a.str.s == b.str.s
  of rtkKeyword, rtkSymbol: b.kind == a.kind and rtNamesEqual(a.name, b.name)
  of rtkChar: b.kind == rtkChar and a.c == b.c
  of rtkList, rtkVector, rtkSeq: rtSequentialKind(b) and rtSequentialEquiv(a, b)
  of rtkMap: b.kind == rtkMap and rtMapEquiv(a.map, b.map)
  of rtkSet:
    if b.kind != rtkSet or a.set.m.cnt != b.set.m.cnt: return false
    for (k, v) in rtMapPairs(a.set.m):
      var other: RtVal
      if not rtMapGet(b.set.m, k, other, 0): return false
    true

# The kinds held in the value compare here, inline; the rest go to rtEquiv.
proc rtEqB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == b.kind:
    case a.kind
    of rtkInt: return a.i == b.i
    of rtkChar: return a.c == b.c
    of rtkBool: return a.b == b.b
    of rtkNil: return true
    else: discard
  rtEquiv(a, b)

proc rtEq*(a, b: RtVal, pos: RtPos): RtVal = rtBool(rtEqB(a, b, pos))
proc rtNotEq*(a, b: RtVal, pos: RtPos): RtVal = rtBool(not rtEqB(a, b, pos))

# ---------------------------------------------------------------- hash

proc rtHashOrdered(v: RtVal): uint32 =
  var h = 1'u32
  var n = 0
  for x in rtItems(v):
    h = 31'u32 * h + rtHashOf(x)
    inc n
  rtMixCollHash(h, n)

proc rtEntryHash(k, v: RtVal): uint32 =
  rtMixCollHash(31'u32 * (31'u32 + rtHashOf(k)) + rtHashOf(v), 2)

proc rtHashOf(v: RtVal): uint32 =
  case v.kind
  of rtkUnbound, rtkNil: 0'u32
  of rtkBool: (if v.b: 1231'u32 else: 1237'u32)
  of rtkInt: rtHashLong(v.i)
  of rtkFloat: rtDoubleHash(v.f)
  of rtkChar: uint32(v.c)
  of rtkBig:
    if rtbFitsInt(v.big.val): rtHashLong(rtbLow64(v.big.val)) else: rtbJavaHash(v.big.val)
  of rtkRatio: rtbJavaHash(v.rat.num) xor rtbJavaHash(v.rat.den)
  of rtkDecimal: rtDecHash(v.dec)
  of rtkString: rtHashInt(rtJavaStringHash(v.str))
  of rtkKeyword: rtNameHash(v.name, true)
  of rtkSymbol: rtNameHash(v.name, false)
  of rtkList, rtkVector, rtkSeq: rtHashOrdered(v)
  of rtkMap:
    var h = 0'u32
    for (k, x) in rtMapPairs(v.map): h += rtEntryHash(k, x)
    rtMixCollHash(h, v.map.cnt)
  of rtkSet:
    var h = 0'u32
    for (k, x) in rtMapPairs(v.set.m): h += rtHashOf(k)
    rtMixCollHash(h, v.set.m.cnt)
  # Clojure hashes these by identity, which no second run repeats; their
  # names keep the order of a set of them the same from run to run.
  of rtkFn: rtJavaTextHash(v.fn.name)
  of rtkRegex: rtJavaTextHash(v.re.source)
  of rtkVar: rtJavaTextHash(v.vr.name)
  of rtkObject: rtJavaTextHash(rtObjClass(v.obj))

# ---------------------------------------------------------------- compare

# String.compareTo of two texts.
proc rtJavaCompare(a, b: string): int =
  var x, y: seq[uint16]
  x.rtAddUnits(a)
  y.rtAddUnits(b)
  for k in 0 ..< min(x.len, y.len):
    if x[k] != y[k]: return int(x[k]) - int(y[k])
  x.len - y.len

# Symbol.compareTo: no namespace first, then by namespace, then by name.
proc rtNameCompare(a, b: RtNameRef): int =
  if rtNamesEqual(a, b): return 0
  if a.slash < 0 and b.slash >= 0: return -1
  if a.slash >= 0:
    if b.slash < 0: return 1
    let c = rtJavaCompare(rtNsOf(a), rtNsOf(b))
    if c != 0: return c
  rtJavaCompare(rtLocalName(a), rtLocalName(b))

# The result of compareTo, which is a difference for strings, characters,
# keywords and symbols and -1, 0 or 1 for numbers.
proc rtCompare(a, b: RtVal, pos: RtPos): int =
  # two longs, what sort compares most
  if a.kind == rtkInt and b.kind == rtkInt: return (if a.i < b.i: -1 elif a.i > b.i: 1 else: 0)
  if rtSame(a, b): return 0
  if a.kind == rtkNil: return -1
  if b.kind == rtkNil: return 1
  case a.kind
  of rtkInt, rtkBig, rtkRatio, rtkDecimal, rtkFloat:
    if not rtNumeric(b): rtNotNumber(b, pos)
    if rtLtB(a, b, pos): -1 elif rtLtB(b, a, pos): 1 else: 0
  of rtkString:
    if b.kind != rtkString: rtCastError(b, "java.lang.String", pos)
    let n = rtUnitCount(a.str)
    let m = rtUnitCount(b.str)
    for k in 0 ..< min(n, m):
      let x = rtUnitAt(a.str, k)
      let y = rtUnitAt(b.str, k)
      if x != y: return int(x) - int(y)
    n - m
  of rtkKeyword, rtkSymbol:
    if b.kind != a.kind: rtCastError(b, rtClassName(a), pos)
    rtNameCompare(a.name, b.name)
  of rtkChar:
    if b.kind != rtkChar: rtCastError(b, "java.lang.Character", pos)
    int(a.c) - int(b.c)
  of rtkBool:
    if b.kind != rtkBool: rtCastError(b, "java.lang.Boolean", pos)
    (if a.b == b.b: 0 elif a.b: 1 else: -1)
  of rtkVector:
    if b.kind != rtkVector: rtCastError(b, "clojure.lang.IPersistentVector", pos)
    if rtVecCount(a) != rtVecCount(b): return (if rtVecCount(a) < rtVecCount(b): -1 else: 1)
    for k in 0 ..< rtVecCount(a):
      let c = rtCompare(rtVecAt(a, k), rtVecAt(b, k), pos)
      if c != 0: return c
    0
  else:
    rtCastError(a, "java.lang.Comparable", pos)
