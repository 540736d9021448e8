# Part of pellux_runtime.nim (joined to it by `include`): lazy seqs and
# chunks, and the sequence library over them, realised as Clojure realises
# it: range and vectors come in chunks of 32, and map, filter, remove, keep
# and concat take a chunk at a time from a chunked seq, so that the side
# effects of the functions they call happen when and as often as in
# Clojure; take, iterate, repeat and cycle go one element at a time.

const rtChunkSize = 32

# A lazy seq whose body is a Nim closure.
proc rtLazy(body: proc (): RtVal {.closure.}): RtVal =
  rtLazySeqOf(rtFn("clojure.core/lazy-seq", 0, proc (args: openArray[RtVal]): RtVal = body()))

# (new clojure.lang.LazySeq f), which (lazy-seq body) expands into.
proc rtNewLazySeq*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len != 1: rtArityError(args.len, "clojure.lang.LazySeq", pos)
  rtLazySeqOf(args[0])

proc rtChunkVal(items: sink seq[RtVal], after: RtVal): RtVal =
  RtVal(kind: rtkSeq, sq: RtSeqRef(shape: rssChunk, chunk: RtArr(items: items), ci: 0, after: after))

proc rtIsChunkedB(s: RtVal): bool {.inline.} =
  s.kind == rtkSeq and s.sq.shape in {rssVec, rssChunk, rssRange}

# Where the chunk of 32 that a vector's seq at q.vi is in ends: the next
# chunk starts there, if the vector goes on.
proc rtVecChunkBound(q: RtSeqRef): int {.inline.} = (q.vi div rtChunkSize + 1) * rtChunkSize

# How many elements the first chunk of a chunked seq has.
proc rtChunkLen(s: RtVal): int =
  let q {.cursor.} = s.sq
  case q.shape
  of rssRange: int(min(q.rcount, rtChunkSize))
  of rssChunk: q.chunk.items.len - q.ci
  else: min(rtVecCount(q.vec), rtVecChunkBound(q)) - q.vi

# The elements of the first chunk of a chunked seq, read in place: map and
# filter fill their own chunk from it with no copy of the elements between.
iterator rtChunkElems(s: RtVal): RtVal =
  let q {.cursor.} = s.sq
  case q.shape
  of rssRange:
    var x = q.rfrom
    for k in 0 ..< int(min(q.rcount, rtChunkSize)):
      yield rtInt(x)
      x += q.rstep
  of rssChunk:
    # The length as it is now: a chunk buffer can still grow (chunk-append).
    let stop = q.chunk.items.len
    for k in q.ci ..< stop: yield q.chunk.items[k]
  else:
    for k in q.vi ..< min(rtVecCount(q.vec), rtVecChunkBound(q)): yield rtVecAt(q.vec, k)

# The elements of the first chunk of a chunked seq, as a chunk of their own.
proc rtChunkItems(s: RtVal): seq[RtVal] =
  result = newSeqOfCap[RtVal](rtChunkLen(s))
  for x in rtChunkElems(s): result.add x

# The seq after the first chunk, or nil.
proc rtChunkNext(s: RtVal): RtVal =
  let q = s.sq
  case q.shape
  of rssVec:
    let stop = rtVecChunkBound(q)
    if stop < rtVecCount(q.vec): rtSeqVal(RtSeqRef(shape: rssVec, vec: q.vec, vi: stop)) else: rtNil
  of rssChunk: rtSeqOf(q.after, 0)
  of rssRange:
    if q.rcount > rtChunkSize:
      rtSeqVal(RtSeqRef(shape: rssRange, rfrom: q.rfrom + rtChunkSize * q.rstep, rstep: q.rstep,
                        rcount: q.rcount - rtChunkSize))
    else: rtNil
  else: rtNil

# (chunk-cons chunk rest): the rest itself when the chunk is empty.
proc rtChunkConsOf(items: sink seq[RtVal], rest: RtVal): RtVal =
  if items.len == 0: return rest
  rtChunkVal(items, rest)

proc rtLongRange(start, stop, step: int64): RtVal =
  var n = 0'i64
  if step > 0 and stop > start: n = (stop - start + step - 1) div step
  elif step < 0 and stop < start: n = (start - stop - step - 1) div (-step)
  if n <= 0: return rtEmptyListVal
  rtSeqVal(RtSeqRef(shape: rssRange, rfrom: start, rstep: step, rcount: n))

proc rtNeedSeqable(v: RtVal, pos: RtPos) {.inline.} =
  if not rtIsSeqable(v): rtNoSeq(v, pos)

# ---------------------------------------------------------------- range and friends

proc rtIterateFrom(f, x: RtVal): RtVal =
  rtLazy(proc (): RtVal = rtConsCell(x, rtLazy(proc (): RtVal = rtSeqOf(rtIterateFrom(f, rtCall(f, [x], 0)), 0))))

# (range start end step) of other numbers than longs: Clojure's Range, in
# chunks of 32, each element the one before plus step.
proc rtNumRange(start, stop, step: RtVal, pos: RtPos): RtVal =
  rtLazy(proc (): RtVal =
    let up = rtIsPosB(step, pos)
    var items: seq[RtVal]
    var x = start
    while items.len < rtChunkSize and (if up: rtLtB(x, stop, pos) else: rtGtB(x, stop, pos)):
      items.add x
      x = rtAdd(x, step, pos)
    if items.len == 0: return rtNil
    let more = (if up: rtLtB(x, stop, pos) else: rtGtB(x, stop, pos))
    rtChunkVal(items, (if more: rtNumRange(x, stop, step, pos) else: rtNil)))

proc rtRepeatForever(x: RtVal): RtVal =
  rtLazy(proc (): RtVal = rtConsCell(x, rtRepeatForever(x)))

proc rtRange*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 3, "clojure.core/range", pos)
  if args.len == 0: return rtIterateFrom(rtBuiltin("inc'"), rtInt(0))
  let start = (if args.len == 1: rtInt(0) else: args[0])
  let stop = (if args.len == 1: args[0] else: args[1])
  let step = (if args.len == 3: args[2] else: rtInt(1))
  for a in [start, stop, step]:
    if not rtNumeric(a): rtNotNumber(a, pos)
  if start.kind == rtkInt and stop.kind == rtkInt and step.kind == rtkInt:
    if step.i == 0:
      return (if start.i == stop.i: rtEmptyListVal else: rtRepeatForever(start))
    return rtLongRange(start.i, stop.i, step.i)
  if rtIsZeroB(step, pos):
    return (if rtEqB(start, stop, pos): rtEmptyListVal else: rtRepeatForever(start))
  let up = rtIsPosB(step, pos)
  if (if up: rtGeB(start, stop, pos) else: rtLeB(start, stop, pos)): return rtEmptyListVal
  rtNumRange(start, stop, step, pos)

proc rtIterate*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/iterate", pos)
  rtIterateFrom(args[0], args[1])

proc rtRepeatN(n: int64, x: RtVal): RtVal =
  rtLazy(proc (): RtVal = (if n <= 0: rtNil else: rtConsCell(x, rtRepeatN(n - 1, x))))

proc rtRepeat*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/repeat", pos)
  if args.len == 1: return rtRepeatForever(args[0])
  let n = rtIndexOf(args[0], pos)
  if n <= 0: rtEmptyListVal else: rtRepeatN(n, args[1])

proc rtRepeatedlyN(n: int64, f: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    if n == 0: return rtNil
    let x = rtCall(f, [], 0)
    rtConsCell(x, rtRepeatedlyN(if n < 0: n else: n - 1, f)))

proc rtRepeatedly*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/repeatedly", pos)
  if args.len == 1: return rtRepeatedlyN(-1, args[0])
  rtRepeatedlyN(max(0'i64, rtIndexOf(args[0], pos)), args[1])

proc rtCycleFrom(all, cur: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(cur, 0)
    if s.kind == rtkNil: return rtSeqOf(rtCycleFrom(all, all), 0)
    rtConsCell(rtFirst(s, 0), rtCycleFrom(all, rtRest(s, 0))))

proc rtCycle*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/cycle", pos)
  rtNeedSeqable(args[0], pos)
  let s = rtSeqOf(args[0], pos)
  if s.kind == rtkNil: rtEmptyListVal else: rtCycleFrom(s, s)

# ---------------------------------------------------------------- map filter and the like

proc rtMap1(f, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    if rtIsChunkedB(s):
      var mapped = newSeq[RtVal](rtChunkLen(s))
      var k = 0
      for x in rtChunkElems(s):
        mapped[k] = rtCall1(f, x, 0)
        inc k
      return rtChunkConsOf(mapped, rtMap1(f, rtChunkNext(s)))
    let x = rtCall1(f, rtFirst(s, 0), 0)
    rtConsCell(x, rtMap1(f, rtRest(s, 0))))

proc rtMapN(f: RtVal, colls: seq[RtVal]): RtVal =
  rtLazy(proc (): RtVal =
    var firsts = newSeq[RtVal](colls.len)
    var rests = newSeq[RtVal](colls.len)
    for k in 0 ..< colls.len:
      let s = rtSeqOf(colls[k], 0)
      if s.kind == rtkNil: return rtNil
      firsts[k] = rtFirst(s, 0)
      rests[k] = rtRest(s, 0)
    let x = rtCall(f, firsts, 0)
    rtConsCell(x, rtMapN(f, rests)))

# The seq functions keep (keepIt) the elements, or the non-nil results, that
# a function gives; filter, remove and keep are the three ways.

# What one element x gives: itself or the function's result, as `kept`
# in `body`, or nothing. A template: a call of a local closure per element
# was a fifth of filter's time.
template rtKeepEach(f, x: RtVal, mode: RtKeepMode, body: untyped) =
  let r = rtCall1(f, x, 0)
  case mode
  of rkmFilter:
    if rtTruthy(r):
      let kept {.inject.} = x
      body
  of rkmRemove:
    if not rtTruthy(r):
      let kept {.inject.} = x
      body
  of rkmKeep:
    if r.kind != rtkNil:
      let kept {.inject.} = r
      body

proc rtKeepWith(f, coll: RtVal, mode: RtKeepMode): RtVal =
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    while s.kind != rtkNil:
      if rtIsChunkedB(s):
        var items = newSeq[RtVal](rtChunkLen(s))
        var n = 0
        for x in rtChunkElems(s):
          rtKeepEach(f, x, mode):
            items[n] = kept
            inc n
        items.setLen(n)
        return rtChunkConsOf(items, rtKeepWith(f, rtChunkNext(s), mode))
      rtKeepEach(f, rtFirst(s, 0), mode):
        return rtConsCell(kept, rtKeepWith(f, rtRest(s, 0), mode))
      s = rtSeqOf(rtRest(s, 0), 0)
    rtNil)

proc rtMapOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.core/map", pos)
  if args.len == 1: return rtMapTransducer(args[0])
  for k in 1 ..< args.len: rtNeedSeqable(args[k], pos)
  if args.len == 2: return rtMap1(args[0], args[1])
  rtMapN(args[0], args[1 .. ^1])

proc rtFilter*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/filter", pos)
  if args.len == 1: return rtFilterTransducer(args[0], rkmFilter)
  rtNeedSeqable(args[1], pos)
  rtKeepWith(args[0], args[1], rkmFilter)

proc rtRemove*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/remove", pos)
  if args.len == 1: return rtFilterTransducer(args[0], rkmRemove)
  rtNeedSeqable(args[1], pos)
  rtKeepWith(args[0], args[1], rkmRemove)

proc rtKeep*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/keep", pos)
  if args.len == 1: return rtFilterTransducer(args[0], rkmKeep)
  rtNeedSeqable(args[1], pos)
  rtKeepWith(args[0], args[1], rkmKeep)

proc rtIndexed(f, coll: RtVal, i: int64, keepOnly: bool): RtVal =
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    var k = i
    while s.kind != rtkNil:
      let r = rtCall(f, [rtInt(k), rtFirst(s, 0)], 0)
      if not keepOnly or r.kind != rtkNil:
        return rtConsCell(r, rtIndexed(f, rtRest(s, 0), k + 1, keepOnly))
      inc k
      s = rtSeqOf(rtRest(s, 0), 0)
    rtNil)

proc rtMapIndexed*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/map-indexed", pos)
  rtNeedSeqable(args[1], pos)
  rtIndexed(args[0], args[1], 0, false)

proc rtKeepIndexed*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/keep-indexed", pos)
  rtNeedSeqable(args[1], pos)
  rtIndexed(args[0], args[1], 0, true)

proc rtConcat2(x, rest: seq[RtVal], k: int): RtVal

proc rtConcatFrom(colls: seq[RtVal], k: int): RtVal =
  rtLazy(proc (): RtVal =
    var j = k
    while j < colls.len:
      let s = rtSeqOf(colls[j], 0)
      if s.kind != rtkNil:
        if rtIsChunkedB(s):
          var next = colls
          next[j] = rtChunkNext(s)
          return rtChunkConsOf(rtChunkItems(s), rtConcatFrom(next, j))
        var next = colls
        next[j] = rtRest(s, 0)
        return rtConsCell(rtFirst(s, 0), rtConcatFrom(next, j))
      inc j
    rtNil)

proc rtConcat2(x, rest: seq[RtVal], k: int): RtVal = rtConcatFrom(x & rest, k)

proc rtConcat*(args: openArray[RtVal], pos: RtPos): RtVal =
  for a in args: rtNeedSeqable(a, pos)
  rtConcatFrom(@args, 0)

proc rtMapcat*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.core/mapcat", pos)
  if args.len == 1: return rtMapcatTransducer(args[0])
  let mapped = rtMapOf(args, pos)
  # (apply concat (map f colls)): concat over a lazy seq of colls.
  proc cat(s: RtVal): RtVal =
    rtLazy(proc (): RtVal =
      var c = rtSeqOf(s, 0)
      while c.kind != rtkNil:
        let inner = rtSeqOf(rtFirst(c, 0), 0)
        if inner.kind != rtkNil:
          return rtSeqOf(rtConcatFrom(@[inner, cat(rtRest(c, 0))], 0), 0)
        c = rtSeqOf(rtRest(c, 0), 0)
      rtNil)
  cat(mapped)

# ---------------------------------------------------------------- take and drop

proc rtTakeN(n: int64, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    if n <= 0: return rtNil
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    rtConsCell(rtFirst(s, 0), (if n > 1: rtTakeN(n - 1, rtRest(s, 0)) else: rtNil)))

proc rtCountArg(v: RtVal, pos: RtPos): int64 =
  if v.kind == rtkInt: return v.i
  if v.kind == rtkFloat:
    if v.f >= 9.2e18: return high(int64)
    let t = rtJavaLong(v.f)
    return (if float64(t) < v.f: t + 1 else: t)
  if not rtNumeric(v): rtNotNumber(v, pos)
  int64(rtToFloat(v))

proc rtTake*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/take", pos)
  if args.len == 1: return rtTakeTransducer(rtCountArg(args[0], pos))
  rtTakeN(rtCountArg(args[0], pos), args[1])

proc rtDropN(n: int64, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    var k = n
    while k > 0 and s.kind != rtkNil:
      s = rtNext(s, 0)
      dec k
    s)

proc rtDrop*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/drop", pos)
  if args.len == 1: return rtDropTransducer(rtCountArg(args[0], pos))
  rtDropN(rtCountArg(args[0], pos), args[1])

proc rtTakeWhileOf(f, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    let x = rtFirst(s, 0)
    if rtTruthy(rtCall(f, [x], 0)): rtConsCell(x, rtTakeWhileOf(f, rtRest(s, 0))) else: rtNil)

proc rtTakeWhile*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/take-while", pos)
  if args.len == 1: return rtTakeWhileTransducer(args[0])
  rtTakeWhileOf(args[0], args[1])

proc rtDropWhile*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/drop-while", pos)
  if args.len == 1: return rtDropWhileTransducer(args[0])
  let f = args[0]
  let coll = args[1]
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    while s.kind != rtkNil and rtTruthy(rtCall(f, [rtFirst(s, 0)], 0)): s = rtNext(s, 0)
    s)

proc rtTakeNthOf(n: int64, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    rtConsCell(rtFirst(s, 0), rtTakeNthOf(n, rtDropN(n, s))))

proc rtTakeNth*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/take-nth", pos)
  rtTakeNthOf(rtCountArg(args[0], pos), args[1])

proc rtSeqOfItems(items: sink seq[RtVal]): RtVal = rtArrSeq(items, raoOther)

proc rtTakeLast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/take-last", pos)
  rtNeedSeqable(args[1], pos)
  let n = rtCountArg(args[0], pos)
  let all = rtToArray(args[1])
  if n <= 0 or all.len == 0: return rtNil
  rtSeqOfItems(all[max(0, all.len - int(min(n, int64(all.len)))) .. ^1])

proc rtDropLast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/drop-last", pos)
  let n = (if args.len == 2: rtCountArg(args[0], pos) else: 1'i64)
  let coll = args[^1]
  # (map (fn [x _] x) coll (drop n coll)): lazy, one element ahead by n.
  proc step(s, ahead: RtVal): RtVal =
    rtLazy(proc (): RtVal =
      let a = rtSeqOf(ahead, 0)
      let x = rtSeqOf(s, 0)
      if a.kind == rtkNil or x.kind == rtkNil: return rtNil
      rtConsCell(rtFirst(x, 0), step(rtRest(x, 0), rtRest(a, 0))))
  step(coll, rtDropN(n, coll))

proc rtButlast*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/butlast", pos)
  rtNeedSeqable(args[0], pos)
  var all = rtToArray(args[0])
  if all.len <= 1: return rtNil
  all.setLen(all.len - 1)
  rtSeqOfItems(all)

proc rtNthnext*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/nthnext", pos)
  var s = rtSeqOf(args[0], pos)
  var n = rtCountArg(args[1], pos)
  while n > 0 and s.kind != rtkNil:
    s = rtNext(s, pos)
    dec n
  s

proc rtNthrest*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/nthrest", pos)
  var s = args[0]
  var n = rtCountArg(args[1], pos)
  while n > 0:
    let q = rtSeqOf(s, pos)
    if q.kind == rtkNil: break
    s = rtRest(q, pos)
    dec n
  s

proc rtSplitAt*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/split-at", pos)
  let n = rtCountArg(args[0], pos)
  rtMakeVector([rtTakeN(n, args[1]), rtDropN(n, args[1])])

proc rtSplitWith*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/split-with", pos)
  rtMakeVector([rtTakeWhile(args, pos), rtDropWhile(args, pos)])

# ---------------------------------------------------------------- reduce

# The seq of a value the caller gave away: the value itself is let go of
# when this returns, so that nothing holds the head of a lazy seq but the
# seq walked.
proc rtSeqGivenAway(coll: sink RtVal, pos: RtPos): RtVal = rtSeqOf(coll, pos)

# Whether f is clojure.core's +: reduce sums longs in a register then, where
# a call per element through the value cost twice the walk.
proc rtIsPlusB(f: RtVal): bool =
  f.kind == rtkFn and f.fn.builtin and f.fn.name == "clojure.core/+"

# Adds the longs of items from k on to sum while they are longs and no sum
# overflows; k stops at the first element that is left to + itself (which
# then throws as Clojure's + does, or adds a number of another kind).
proc rtSumLongs(sum: var int64, items: openArray[RtVal], k: var int) =
  while k < items.len and items[k].kind == rtkInt:
    var r: int64
    if rtOvfAdd(sum, items[k].i, r): return
    sum = r
    inc k

# The seq walked a chunk at a time where it comes in chunks (range, a
# vector, what map and filter make of them), each call direct where f is a
# builtin of two arguments. coll is the caller's to give away: once its seq
# is taken nothing here holds the head, so a lazy seq that nobody else
# holds is let go of chunk by chunk as the walk passes (Clojure clears the
# local for the same end), not kept whole to the end.
proc rtReduceFrom(f, init: RtVal, coll: sink RtVal, pos: RtPos): RtVal =
  var acc = init
  var s = rtSeqGivenAway(coll, pos)
  let plus = rtIsPlusB(f)
  while s.kind == rtkSeq:
    let q {.cursor.} = s.sq
    case q.shape
    of rssRange:
      var x = q.rfrom
      var k = 0'i64
      if plus and acc.kind == rtkInt:
        var sum = acc.i
        while k < q.rcount:
          var r: int64
          if rtOvfAdd(sum, x, r): break
          sum = r
          x += q.rstep
          inc k
        acc = rtInt(sum)
      while k < q.rcount:
        acc = rtCall2(f, acc, rtInt(x), pos)
        if rtIsReducedB(acc): return acc.vr.getter()
        x += q.rstep
        inc k
      return acc
    of rssVec:
      for k in q.vi ..< rtVecCount(q.vec):
        acc = rtCall2(f, acc, rtVecAt(q.vec, k), pos)
        if rtIsReducedB(acc): return acc.vr.getter()
      return acc
    of rssChunk:
      var k = q.ci
      if plus and acc.kind == rtkInt:
        var sum = acc.i
        rtSumLongs(sum, q.chunk.items, k)
        acc = rtInt(sum)
      while k < q.chunk.items.len:
        acc = rtCall2(f, acc, q.chunk.items[k], pos)
        if rtIsReducedB(acc): return acc.vr.getter()
        inc k
      s = rtSeqOf(q.after, pos)
    of rssCons:
      acc = rtCall2(f, acc, q.first, pos)
      if rtIsReducedB(acc): return acc.vr.getter()
      s = rtSeqOf(q.more, pos)
    else: break
  for x in rtItems(s):
    acc = rtCall2(f, acc, x, pos)
    if rtIsReducedB(acc): return acc.vr.getter()
  acc

# (reduce f coll) as the emitter calls it, with coll given away (see
# rtReduceFrom).
proc rtReduce*(f: RtVal, coll: sink RtVal, pos: RtPos): RtVal =
  rtNeedSeqable(coll, pos)
  var s = rtSeqGivenAway(coll, pos)
  if s.kind == rtkNil: return rtCall(f, [], pos)
  let first = rtFirst(s, pos)
  let more = rtRest(s, pos)
  s = rtNil
  rtReduceFrom(f, first, more, pos)

proc rtReduce*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 3, "clojure.core/reduce", pos)
  if args.len == 2: return rtReduce(args[0], args[1], pos)
  rtNeedSeqable(args[2], pos)
  rtReduceFrom(args[0], args[1], args[2], pos)

proc rtReduceKv*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 3, 3, "clojure.core/reduce-kv", pos)
  let f = args[0]
  var acc = args[1]
  let coll = args[2]
  case coll.kind
  of rtkNil: return acc
  of rtkMap:
    for (k, v) in rtMapPairs(coll.map):
      acc = rtCall(f, [acc, k, v], pos)
      if rtIsReducedB(acc): return acc.vr.getter()
  of rtkVector:
    for k in 0 ..< rtVecCount(coll):
      acc = rtCall(f, [acc, rtInt(k), rtVecAt(coll, k)], pos)
      if rtIsReducedB(acc): return acc.vr.getter()
  else:
    rtThrow("IllegalArgumentException", "No implementation of method: :kv-reduce of protocol: " &
      "#'clojure.core.protocols/IKVReduce found for class: " & rtClassName(coll), pos)
  acc

proc rtReductionsFrom(f, acc, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    if rtIsReducedB(acc): return rtMakeList([acc.vr.getter()])
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtMakeList([acc])
    rtConsCell(acc, rtReductionsFrom(f, rtCall(f, [acc, rtFirst(s, 0)], 0), rtRest(s, 0))))

proc rtReductions*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 3, "clojure.core/reductions", pos)
  let f = args[0]
  if args.len == 3: return rtReductionsFrom(f, args[1], args[2])
  let coll = args[1]
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtMakeList([rtCall(f, [], 0)])
    rtSeqOf(rtReductionsFrom(f, rtFirst(s, 0), rtRest(s, 0)), 0))

# ---------------------------------------------------------------- whole seqs

proc rtDoall*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/doall", pos)
  let coll = args[^1]
  var s = rtSeqOf(coll, pos)
  var n = (if args.len == 2: rtCountArg(args[0], pos) else: -1'i64)
  while s.kind != rtkNil and n != 0:
    s = rtNext(s, pos)
    if n > 0: dec n
  coll

proc rtDorun*(args: openArray[RtVal], pos: RtPos): RtVal =
  discard rtDoall(args, pos)
  rtNil

proc rtRunBang*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/run!", pos)
  rtNeedSeqable(args[1], pos)
  for x in rtItems(args[1]):
    let r = rtCall(args[0], [x], pos)
    if rtIsReducedB(r): break
  rtNil

proc rtReverse*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/reverse", pos)
  rtNeedSeqable(args[0], pos)
  var cell: RtCons = nil
  var n = 0
  for x in rtItems(args[0]):
    inc n
    cell = RtCons(head: x, tail: cell, cnt: n)
  rtListVal(cell)

proc rtSome*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/some", pos)
  rtNeedSeqable(args[1], pos)
  for x in rtItems(args[1]):
    let r = rtCall(args[0], [x], pos)
    if rtTruthy(r): return r
  rtNil

proc rtEveryB(f, coll: RtVal, pos: RtPos): bool =
  rtNeedSeqable(coll, pos)
  for x in rtItems(coll):
    if not rtTruthy(rtCall(f, [x], pos)): return false
  true

proc rtEvery*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/every?", pos)
  rtBool(rtEveryB(args[0], args[1], pos))

proc rtNotEvery*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/not-every?", pos)
  rtBool(not rtEveryB(args[0], args[1], pos))

proc rtNotAny*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/not-any?", pos)
  rtBool(not rtTruthy(rtSome(args, pos)))

proc rtKeyExtreme(args: openArray[RtVal], pos: RtPos, name: string, biggest: bool): RtVal =
  rtLibArgs(args, 2, -1, name, pos)
  let k = args[0]
  result = args[1]
  var best = rtCall(k, [result], pos)
  for j in 2 ..< args.len:
    let v = rtCall(k, [args[j]], pos)
    # The last of equal keys wins, as Clojure's (>= / <=) fold has it.
    if (if biggest: rtGeB(v, best, pos) else: rtLeB(v, best, pos)):
      best = v
      result = args[j]

proc rtMaxKey*(args: openArray[RtVal], pos: RtPos): RtVal = rtKeyExtreme(args, pos, "clojure.core/max-key", true)
proc rtMinKey*(args: openArray[RtVal], pos: RtPos): RtVal = rtKeyExtreme(args, pos, "clojure.core/min-key", false)

proc rtInterleaveFrom(colls: seq[RtVal]): RtVal =
  rtLazy(proc (): RtVal =
    var firsts: seq[RtVal]
    var rests: seq[RtVal]
    for c in colls:
      let s = rtSeqOf(c, 0)
      if s.kind == rtkNil: return rtNil
      firsts.add rtFirst(s, 0)
      rests.add rtRest(s, 0)
    rtSeqOf(rtConcatFrom(@[rtArrSeq(firsts, raoOther), rtInterleaveFrom(rests)], 0), 0))

proc rtInterleave*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtEmptyListVal
  if args.len == 1:
    let only = args[0]
    return rtLazy(proc (): RtVal = rtSeqOf(only, 0))
  rtInterleaveFrom(@args)

proc rtInterposeOf(sep, coll: RtVal, first: bool): RtVal =
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    if first: rtConsCell(rtFirst(s, 0), rtInterposeOf(sep, rtRest(s, 0), false))
    else: rtConsCell(sep, rtConsCell(rtFirst(s, 0), rtInterposeOf(sep, rtRest(s, 0), false))))

proc rtInterpose*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/interpose", pos)
  if args.len == 1: return rtInterposeTransducer(args[0])
  rtInterposeOf(args[0], args[1], true)

# (partition n step pad coll) and partition-all: each piece a seq of n
# (partition drops a short last piece unless padded).
proc rtPartitionOf(n, step: int64, pad: RtVal, coll: RtVal, all: bool): RtVal =
  rtLazy(proc (): RtVal =
    let s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    var piece: seq[RtVal]
    var cur = s
    while piece.len < n and cur.kind != rtkNil:
      piece.add rtFirst(cur, 0)
      cur = rtNext(cur, 0)
    if piece.len < n and not all:
      if pad.kind == rtkUnbound: return rtNil
      for x in rtItems(pad):
        if piece.len >= n: break
        piece.add x
      return rtMakeList([rtArrSeq(piece, raoOther)])
    let piece1 = rtArrSeq(piece, raoOther)
    rtConsCell(piece1, rtPartitionOf(n, step, pad, rtDropN(step, s), all)))

proc rtPartition*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 4, "clojure.core/partition", pos)
  let n = rtCountArg(args[0], pos)
  let step = (if args.len >= 3: rtCountArg(args[1], pos) else: n)
  let pad = (if args.len == 4: args[2] else: RtVal())
  rtPartitionOf(n, step, pad, args[^1], false)

proc rtPartitionAll*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 3, "clojure.core/partition-all", pos)
  if args.len == 1: return rtPartitionAllTransducer(rtCountArg(args[0], pos))
  let n = rtCountArg(args[0], pos)
  let step = (if args.len == 3: rtCountArg(args[1], pos) else: n)
  rtPartitionOf(n, step, RtVal(), args[^1], true)

proc rtPartitionByOf(f, coll: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    if s.kind == rtkNil: return rtNil
    let x = rtFirst(s, 0)
    let key = rtCall(f, [x], 0)
    var run = @[x]
    s = rtNext(s, 0)
    while s.kind != rtkNil:
      let y = rtFirst(s, 0)
      if not rtEquiv(rtCall(f, [y], 0), key): break
      run.add y
      s = rtNext(s, 0)
    rtConsCell(rtArrSeq(run, raoOther), rtPartitionByOf(f, s)))

proc rtPartitionBy*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/partition-by", pos)
  if args.len == 1: return rtPartitionByTransducer(args[0])
  rtPartitionByOf(args[0], args[1])

proc rtGroupBy*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/group-by", pos)
  rtNeedSeqable(args[1], pos)
  var m = rtEmptyArrayMap()
  for x in rtItems(args[1]):
    let k = rtCall(args[0], [x], pos)
    var old: RtVal
    let v = (if rtMapGet(m, k, old, pos): rtConj(old, x, pos) else: rtMakeVector([x]))
    m = rtMapAssoc(m, k, v, pos)
  rtMapVal(m)

proc rtFrequencies*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/frequencies", pos)
  rtNeedSeqable(args[0], pos)
  var m = rtEmptyArrayMap()
  for x in rtItems(args[0]):
    var old: RtVal
    let n = (if rtMapGet(m, x, old, pos): old.i + 1 else: 1)
    m = rtMapAssoc(m, x, rtInt(n), pos)
  rtMapVal(m)

proc rtDistinctFrom(coll: RtVal, seen: RtSetRef): RtVal =
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    while s.kind != rtkNil:
      let x = rtFirst(s, 0)
      var had: RtVal
      if not rtMapGet(seen.m, x, had, 0):
        return rtConsCell(x, rtDistinctFrom(rtRest(s, 0), rtSetConj(seen, x, 0)))
      s = rtSeqOf(rtRest(s, 0), 0)
    rtNil)

proc rtDistinct*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 1, "clojure.core/distinct", pos)
  if args.len == 0: return rtDistinctTransducer()
  rtDistinctFrom(args[0], rtEmptyHashSet())

proc rtDedupeFrom(coll, last: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    var s = rtSeqOf(coll, 0)
    while s.kind != rtkNil:
      let x = rtFirst(s, 0)
      if last.kind == rtkUnbound or not rtEquiv(x, last):
        return rtConsCell(x, rtDedupeFrom(rtRest(s, 0), x))
      s = rtSeqOf(rtRest(s, 0), 0)
    rtNil)

proc rtDedupe*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 1, "clojure.core/dedupe", pos)
  if args.len == 0: return rtDedupeTransducer()
  rtDedupeFrom(args[0], RtVal())

proc rtFlattenInto(items: var seq[RtVal], x: RtVal) =
  for y in rtItems(x):
    if rtSequentialKind(y): rtFlattenInto(items, y) else: items.add y

proc rtFlatten*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/flatten", pos)
  if not rtSequentialKind(args[0]): return rtEmptyListVal
  var items: seq[RtVal]
  rtFlattenInto(items, args[0])
  if items.len == 0: rtEmptyListVal else: rtArrSeq(items, raoOther)

proc rtTreeSeqOf(branch, children, node: RtVal): RtVal =
  rtLazy(proc (): RtVal =
    let kids =
      if rtTruthy(rtCall(branch, [node], 0)):
        rtMapcat([rtFn("", 1, proc (a: openArray[RtVal]): RtVal = rtTreeSeqOf(branch, children, a[0])),
                  rtCall(children, [node], 0)], 0)
      else: rtNil
    rtConsCell(node, kids))

proc rtTreeSeq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 3, 3, "clojure.core/tree-seq", pos)
  rtTreeSeqOf(args[0], args[1], args[2])

proc rtMapv*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, -1, "clojure.core/mapv", pos)
  rtVec(rtMapOf(args, pos), pos)

proc rtFilterv*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/filterv", pos)
  rtNeedSeqable(args[1], pos)
  var v = rtEmptyVec()
  for x in rtItems(args[1]):
    if rtTruthy(rtCall(args[0], [x], pos)): v = rtVecConj(v, x)
  v

proc rtIsSeqableP*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/seqable?", pos)
  rtBool(rtIsSeqable(args[0]))

proc rtIsChunkedSeq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/chunked-seq?", pos)
  rtBool(rtIsChunkedB(args[0]))

# The chunk functions that for's expansion calls. A chunk buffer and a
# chunk are a ChunkedCons with nothing after it.
proc rtChunkBuffer*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/chunk-buffer", pos)
  rtChunkVal(newSeqOfCap[RtVal](int(rtCountArg(args[0], pos))), rtNil)

proc rtChunkAppend*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/chunk-append", pos)
  args[0].sq.chunk.items.add args[1]
  rtNil

proc rtChunk*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/chunk", pos)
  args[0]

proc rtChunkFirst*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/chunk-first", pos)
  rtChunkVal(rtChunkItems(args[0]), rtNil)

proc rtChunkRest*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/chunk-rest", pos)
  let n = rtChunkNext(args[0])
  if n.kind == rtkNil: rtEmptyListVal else: n

proc rtChunkCons*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/chunk-cons", pos)
  let c = args[0]
  let items = (if c.kind == rtkSeq and c.sq.shape == rssChunk: c.sq.chunk.items[c.sq.ci .. ^1] else: rtToArray(c))
  rtChunkConsOf(items, args[1])
