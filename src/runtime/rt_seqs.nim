# Part of pellux_runtime.nim (joined to it by `include`): lists, seqs and
# the sequence functions every collection answers: seq, first, rest, next,
# count, nth, conj, cons, and a walk over the elements of any of them.

proc rtListVal(c: RtCons): RtVal {.inline.} = RtVal(kind: rtkList, lst: c)

proc rtListCons(head: RtVal, tail: RtCons): RtVal =
  rtListVal(RtCons(head: head, tail: tail, cnt: (if tail == nil: 1 else: tail.cnt + 1)))

proc rtMakeList*(items: openArray[RtVal]): RtVal =
  var cell: RtCons = nil
  for k in countdown(items.high, 0):
    cell = RtCons(head: items[k], tail: cell, cnt: items.len - k)
  rtListVal(cell)

proc rtSeqVal(s: RtSeqRef): RtVal {.inline.} = RtVal(kind: rtkSeq, sq: s)

# A Cons cell: x, then `more` (a list, a seq, or nil for nothing).
proc rtConsCell(x, more: RtVal): RtVal =
  rtSeqVal(RtSeqRef(shape: rssCons, first: x, more: more))

# A seq over the elements, or nil when there are none.
proc rtArrSeq(items: sink seq[RtVal], origin: RtArrOrigin): RtVal =
  if items.len == 0: return rtNil
  rtSeqVal(RtSeqRef(shape: rssArr, arr: RtArr(items: items), ai: 0, origin: origin))

iterator rtMapPairs(m: RtMapRef): (RtVal, RtVal) =
  case m.shape
  of rmsArray:
    var k = 0
    while k < m.kvs.len:
      yield (m.kvs[k], m.kvs[k + 1])
      k += 2
  of rmsHash:
    if m.hasNull: yield (rtNil, m.nullVal)
    for e in rtHEntries(m.root): yield e
  of rmsSorted:
    for e in rtTEntries(m.tree): yield e

proc rtMapOrigin(m: RtMapRef): RtArrOrigin =
  case m.shape
  of rmsArray: raoArrayMap
  of rmsHash: raoHashMap
  of rmsSorted: raoTreeMap

proc rtMapSeq(m: RtMapRef): RtVal =
  var items = newSeqOfCap[RtVal](m.cnt)
  for (k, v) in rtMapPairs(m): items.add rtMapEntry(k, v)
  rtArrSeq(items, rtMapOrigin(m))

proc rtSetSeq(s: RtSetRef): RtVal =
  var items = newSeqOfCap[RtVal](s.m.cnt)
  for (k, v) in rtMapPairs(s.m): items.add k
  rtArrSeq(items, (if s.m.shape == rmsSorted: raoTreeMap else: raoSet))

proc rtIsSeqable(v: RtVal): bool {.inline.} =
  v.kind in {rtkNil, rtkList, rtkVector, rtkString, rtkMap, rtkSet, rtkSeq}

proc rtNoSeq(v: RtVal, pos: RtPos) {.noreturn.} =
  rtThrow("IllegalArgumentException", "Don't know how to create ISeq from: " & rtClassName(v), pos)

# A lazy seq's body runs once, at the first look inside; what it gives is
# looked into in turn (a lazy seq of a lazy seq is walked down in a loop,
# as LazySeq.sval does), and kept as a seq, nil when empty.
proc rtSeqOf(v: RtVal, pos: RtPos): RtVal

proc rtLazyRealize(s: RtSeqRef): RtVal =
  if s.thunk.kind != rtkUnbound:
    var v = rtCall(s.thunk, [], 0)
    s.thunk = RtVal()
    while v.kind == rtkSeq and v.sq.shape == rssLazy and v.sq.thunk.kind != rtkUnbound:
      let inner = v.sq
      let next = rtCall(inner.thunk, [], 0)
      inner.thunk = RtVal()
      v = next
    s.realized = rtSeqOf(v, 0)
  s.realized

proc rtLazySeqOf(body: RtVal): RtVal =
  RtVal(kind: rtkSeq, sq: RtSeqRef(shape: rssLazy, thunk: body, realized: rtNil))

# (seq v): nil for an empty collection, otherwise a seq of its elements (a
# list is its own seq).
proc rtSeqOf(v: RtVal, pos: RtPos): RtVal =
  case v.kind
  of rtkNil: rtNil
  of rtkList: (if v.lst == nil: rtNil else: v)
  of rtkSeq: (if v.sq.shape == rssLazy: rtLazyRealize(v.sq) else: v)
  of rtkVector:
    if rtVecCount(v) == 0: rtNil
    else: rtSeqVal(RtSeqRef(shape: rssVec, vec: v, vi: 0))
  of rtkString:
    if v.str.s.len == 0: rtNil
    else: rtSeqVal(RtSeqRef(shape: rssStr, str: v.str, si: 0))
  of rtkMap: rtMapSeq(v.map)
  of rtkSet: rtSetSeq(v.set)
  else: rtNoSeq(v, pos)

# The elements of any seqable value in order (a map's are its entries);
# nothing for a value that is not one, which callers refuse first.
proc rtItemsOfAny(v: RtVal): iterator (): RtVal =
  result = iterator (): RtVal =
    var cur = v
    var more = true
    while more:
      more = false
      case cur.kind
      of rtkList:
        var c {.cursor.} = cur.lst
        while c != nil:
          yield c.head
          c = c.tail
      of rtkVector:
        for x in rtVecItems(cur): yield x
      of rtkString:
        let r = cur.str
        for k in 0 ..< rtUnitCount(r): yield rtChar(rtUnitAt(r, k))
      of rtkMap:
        for (k, x) in rtMapPairs(cur.map): yield rtMapEntry(k, x)
      of rtkSet:
        for (k, x) in rtMapPairs(cur.set.m): yield k
      of rtkSeq:
        let s = cur.sq
        case s.shape
        of rssVec:
          for k in s.vi ..< rtVecCount(s.vec): yield rtVecAt(s.vec, k)
        of rssStr:
          for k in s.si ..< rtUnitCount(s.str): yield rtChar(rtUnitAt(s.str, k))
        of rssArr:
          for k in s.ai ..< s.arr.items.len: yield s.arr.items[k]
        of rssCons:
          yield s.first
          cur = s.more
          more = true
        of rssLazy:
          cur = rtLazyRealize(s)
          more = true
        of rssChunk:
          for k in s.ci ..< s.chunk.items.len: yield s.chunk.items[k]
          cur = s.after
          more = true
        of rssRange:
          var x = s.rfrom
          for k in 0'i64 ..< s.rcount:
            yield rtInt(x)
            x += s.rstep
      else: discard

# An inline iterator copies the loop's body to each of its yields, and a loop
# over rtItemsOfAny has a score of them, squared when two such loops nest:
# nim then took minutes over the runtime. Lists and vectors, the common case,
# keep a yield each; every other shape is walked by the closure iterator.
iterator rtItems(v: RtVal): RtVal =
  case v.kind
  of rtkList:
    var c {.cursor.} = v.lst
    while c != nil:
      yield c.head
      c = c.tail
  of rtkVector:
    for x in rtVecItems(v): yield x
  else:
    let walk = rtItemsOfAny(v)
    while true:
      let x = walk()
      if finished(walk): break
      yield x

proc rtToArray(v: RtVal): seq[RtVal] =
  for x in rtItems(v): result.add x

proc rtFirst*(a: RtVal, pos: RtPos): RtVal
proc rtRest*(a: RtVal, pos: RtPos): RtVal

proc rtSeqFirst(s: RtSeqRef): RtVal =
  case s.shape
  of rssVec: rtVecAt(s.vec, s.vi)
  of rssStr: rtChar(rtUnitAt(s.str, s.si))
  of rssArr: s.arr.items[s.ai]
  of rssCons: s.first
  of rssLazy: rtFirst(rtLazyRealize(s), 0)
  of rssChunk: s.chunk.items[s.ci]
  of rssRange: rtInt(s.rfrom)

proc rtSeqRest(s: RtSeqRef): RtVal =
  case s.shape
  of rssVec:
    if s.vi + 1 < rtVecCount(s.vec): rtSeqVal(RtSeqRef(shape: rssVec, vec: s.vec, vi: s.vi + 1))
    else: rtEmptyListVal
  of rssStr:
    if s.si + 1 < rtUnitCount(s.str): rtSeqVal(RtSeqRef(shape: rssStr, str: s.str, si: s.si + 1))
    else: rtEmptyListVal
  of rssArr:
    if s.ai + 1 < s.arr.items.len: rtSeqVal(RtSeqRef(shape: rssArr, arr: s.arr, ai: s.ai + 1, origin: s.origin))
    else: rtEmptyListVal
  of rssCons:
    if s.more.kind == rtkNil: rtEmptyListVal else: s.more
  of rssLazy: rtRest(rtLazyRealize(s), 0)
  of rssChunk:
    if s.ci + 1 < s.chunk.items.len: rtSeqVal(RtSeqRef(shape: rssChunk, chunk: s.chunk, ci: s.ci + 1, after: s.after))
    elif s.after.kind == rtkNil: rtEmptyListVal
    else: s.after
  of rssRange:
    if s.rcount > 1: rtSeqVal(RtSeqRef(shape: rssRange, rfrom: s.rfrom + s.rstep, rstep: s.rstep, rcount: s.rcount - 1))
    else: rtEmptyListVal

# The first entry of a map, in its printed order, without a walk of all.
proc rtMapFirst(m: RtMapRef): RtVal =
  if m.cnt == 0: return rtNil
  for (k, v) in rtMapPairs(m): return rtMapEntry(k, v)

proc rtFirst*(a: RtVal, pos: RtPos): RtVal =
  case a.kind
  of rtkNil: rtNil
  of rtkList: (if a.lst == nil: rtNil else: a.lst.head)
  of rtkSeq: rtSeqFirst(a.sq)
  of rtkVector: (if rtVecCount(a) > 0: rtVecAt(a, 0) else: rtNil)
  of rtkString: (if a.str.s.len == 0: rtNil else: rtChar(rtUnitAt(a.str, 0)))
  of rtkMap: rtMapFirst(a.map)
  of rtkSet:
    if a.set.m.cnt == 0: rtNil
    else: rtFirst(rtSetSeq(a.set), pos)
  else: rtNoSeq(a, pos)

proc rtRest*(a: RtVal, pos: RtPos): RtVal =
  case a.kind
  of rtkList: (if a.lst == nil or a.lst.tail == nil: rtEmptyListVal else: rtListVal(a.lst.tail))
  of rtkSeq: rtSeqRest(a.sq)
  else:
    let s = rtSeqOf(a, pos)
    if s.kind == rtkNil: rtEmptyListVal else: rtRest(s, pos)

proc rtNext*(a: RtVal, pos: RtPos): RtVal = rtSeqOf(rtRest(a, pos), pos)

proc rtCountOf(v: RtVal, pos: RtPos): int =
  case v.kind
  of rtkNil: 0
  of rtkList: (if v.lst == nil: 0 else: v.lst.cnt)
  of rtkVector: rtVecCount(v)
  of rtkString: rtUnitCount(v.str)
  of rtkMap: v.map.cnt
  of rtkSet: v.set.m.cnt
  of rtkSeq:
    let s = v.sq
    case s.shape
    of rssVec: rtVecCount(s.vec) - s.vi
    of rssStr: rtUnitCount(s.str) - s.si
    of rssArr: s.arr.items.len - s.ai
    of rssRange: int(s.rcount)
    of rssCons, rssLazy, rssChunk:
      var n = 0
      for _ in rtItems(v): inc n
      n
  else:
    rtThrow("UnsupportedOperationException", "count not supported on this type: " & rtShortClass(v), pos)

proc rtCount*(a: RtVal, pos: RtPos): RtVal = rtInt(rtCountOf(a, pos))

# The index as nth takes it, through RT.intCast: a long first (a double or
# a bigint outside the long range is refused), then an int.
proc rtIndexOf(v: RtVal, pos: RtPos): int64 =
  var n: int64
  case v.kind
  of rtkInt: n = v.i
  of rtkBig:
    if not rtbFitsInt(v.big.val):
      rtThrow("IllegalArgumentException", "Value out of range for long: " & rtbToString(v.big.val), pos)
    n = rtbLow64(v.big.val)
  of rtkFloat, rtkDecimal:
    let f = rtToFloat(v)
    if f < -9.223372036854775808e18 or f > 9.223372036854775807e18:
      rtThrow("IllegalArgumentException", "Value out of range for long: " & rtToStr(rtFloat(f)), pos)
    n = rtJavaLong(f)
  of rtkRatio: n = rtbLow64(rtbQuot(v.rat.num, v.rat.den))
  else: rtNotNumber(v, pos)
  if n < int64(low(int32)) or n > int64(high(int32)):
    rtThrow("ArithmeticException", "integer overflow", pos)
  n

proc rtNthImpl(coll, idx: RtVal, notFound: RtVal, pos: RtPos): RtVal =
  let k = rtIndexOf(idx, pos)
  template missing(n: int64) =
    if notFound.kind != rtkUnbound: return notFound
    rtIndexError(k, n, pos)
  case coll.kind
  of rtkNil: (if notFound.kind != rtkUnbound: notFound else: rtNil)
  of rtkVector:
    if k < 0 or k >= rtVecCount(coll): missing(rtVecCount(coll))
    rtVecAt(coll, int(k))
  of rtkString:
    let n = rtUnitCount(coll.str)
    if k < 0 or k >= n:
      if notFound.kind != rtkUnbound: return notFound
      rtThrow("StringIndexOutOfBoundsException", "String index out of range: " & $k, pos)
    rtChar(rtUnitAt(coll.str, int(k)))
  of rtkList, rtkSeq:
    if coll.kind == rtkSeq and coll.sq.shape == rssVec:
      let s = coll.sq
      if k < 0 or k >= rtVecCount(s.vec) - s.vi: missing(rtVecCount(s.vec) - s.vi)
      return rtVecAt(s.vec, s.vi + int(k))
    if k >= 0:
      var j = 0'i64
      for x in rtItems(coll):
        if j == k: return x
        inc j
    missing(rtCountOf(coll, pos))
  else:
    rtThrow("UnsupportedOperationException", "nth not supported on this type: " & rtShortClass(coll), pos)

# An index in range of a vector or string is read inline.
proc rtNth*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if b.kind == rtkInt and b.i >= 0:
    if a.kind == rtkVector and b.i < rtVecCount(a): return rtVecAt(a, int(b.i))
    if a.kind == rtkString and a.str.layout == rtlAscii and b.i < a.str.s.len:
      return rtChar(ord(a.str.s[int(b.i)]))
  rtNthImpl(a, b, RtVal(), pos)
proc rtNth*(a, b, notFound: RtVal, pos: RtPos): RtVal = rtNthImpl(a, b, notFound, pos)

# conj onto a map: an entry or a pair [k v], or every entry of a map.
proc rtMapConj(m: RtMapRef, x: RtVal, pos: RtPos): RtMapRef =
  case x.kind
  of rtkNil: m
  of rtkVector:
    if rtVecCount(x) != 2:
      rtThrow("IllegalArgumentException", "Vector arg to map conj must be a pair", pos)
    rtMapAssoc(m, rtVecAt(x, 0), rtVecAt(x, 1), pos)
  of rtkMap:
    var r = m
    for (k, v) in rtMapPairs(x.map): r = rtMapAssoc(r, k, v, pos)
    r
  else:
    if not rtIsSeqable(x): rtNoSeq(x, pos)
    var r = m
    for e in rtItems(x):
      if e.kind != rtkVector or not e.vec.entry: rtCastError(e, "java.util.Map$Entry", pos)
      r = rtMapAssoc(r, rtVecAt(e, 0), rtVecAt(e, 1), pos)
    r

proc rtConjImpl(coll, x: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil: rtListCons(x, nil)
  of rtkList: rtListCons(x, coll.lst)
  of rtkSeq: rtConsCell(x, coll)
  of rtkVector: rtVecConj(coll, x)
  of rtkMap: rtMapVal(rtMapConj(coll.map, x, pos))
  of rtkSet: rtSetVal(rtSetConj(coll.set, x, pos))
  else:
    rtCastError(coll, "clojure.lang.IPersistentCollection", pos)

# conj onto a vector, what a loop that builds one calls each time, inline.
proc rtConj*(coll, x: RtVal, pos: RtPos): RtVal {.inline.} =
  if coll.kind == rtkVector: rtVecConj(coll, x) else: rtConjImpl(coll, x, pos)

# (cons x coll): a list of one onto nil, otherwise a Cons cell before the
# seq of coll.
proc rtConsOnto(x, coll: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil: rtListCons(x, nil)
  of rtkList, rtkSeq: rtConsCell(x, coll)
  else: rtConsCell(x, rtSeqOf(coll, pos))

proc rtIsEmptyB(a: RtVal, pos: RtPos): bool =
  case a.kind
  of rtkNil: true
  of rtkList: a.lst == nil
  of rtkSeq: a.sq.shape == rssLazy and rtLazyRealize(a.sq).kind == rtkNil
  of rtkVector: rtVecCount(a) == 0
  of rtkString: a.str.s.len == 0
  of rtkMap: a.map.cnt == 0
  of rtkSet: a.set.m.cnt == 0
  else: rtNoSeq(a, pos)

proc rtIsEmpty*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsEmptyB(a, pos))
proc rtIsNil*(a: RtVal, pos: RtPos): RtVal = rtBool(a.kind == rtkNil)
proc rtNot*(a: RtVal, pos: RtPos): RtVal = rtBool(not rtTruthy(a))

proc rtList*(a: RtVal, pos: RtPos): RtVal = rtListCons(a, nil)
proc rtList*(a, b: RtVal, pos: RtPos): RtVal = rtMakeList([a, b])
proc rtList*(args: openArray[RtVal], pos: RtPos): RtVal = rtMakeList(args)
proc rtVector*(a: RtVal, pos: RtPos): RtVal = rtMakeVector([a])
proc rtVector*(a, b: RtVal, pos: RtPos): RtVal = rtMakeVector([a, b])
proc rtVector*(args: openArray[RtVal], pos: RtPos): RtVal = rtMakeVector(args)
