# Part of pellux_runtime.nim (joined to it by `include`): transduce and
# what stands on it (into with a transducer, sequence, eduction), sorting
# under compare or a comparator, and random choice.

proc rtTransduceWith(xform, f, init, coll: RtVal, pos: RtPos): RtVal =
  let rf = rtCall(xform, [f], pos)
  rtNeedSeqable(coll, pos)
  var acc = init
  for x in rtItems(coll):
    acc = rtCall(rf, [acc, x], pos)
    if rtIsReducedB(acc):
      acc = acc.vr.getter()
      break
  rtCall(rf, [acc], pos)

proc rtTransduce*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 3, 4, "clojure.core/transduce", pos)
  let init = (if args.len == 4: args[2] else: rtCall(args[1], [], pos))
  rtTransduceWith(args[0], args[1], init, args[^1], pos)

# (into to xform from).
proc rtIntoWith(to, xform, src: RtVal, pos: RtPos): RtVal =
  let conjFn = rtFn("clojure.core/conj", -1, proc (a: openArray[RtVal]): RtVal =
    case a.len
    of 0: rtMakeVector([])
    of 1: a[0]
    else: rtConj(a[0], a[1], pos))
  rtTransduceWith(xform, conjFn, to, src, pos)

proc rtSequence*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/sequence", pos)
  if args.len == 1:
    rtNeedSeqable(args[0], pos)
    let s = rtSeqOf(args[0], pos)
    return (if s.kind == rtkNil: rtEmptyListVal else: s)
  let v = rtIntoWith(rtMakeVector([]), args[0], args[1], pos)
  let s = rtSeqOf(v, pos)
  if s.kind == rtkNil: rtEmptyListVal else: rtArrSeq(rtToArray(s), raoOther)

proc rtEduction*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.core/eduction", pos)
  # the first transform sees the elements first, as (comp xf1 xf2 ...) has it
  var v = args[^1]
  for k in 0 .. args.len - 2:
    v = rtSequence([args[k], v], pos)
  if args.len == 1: rtSequence([args[0]], pos) else: v

# ---------------------------------------------------------------- sorting

# A function as a java.util.Comparator, as AFunction.compare has it: a
# boolean answer means "less than", asked both ways; a number is cut to an
# int.
proc rtComparatorCall(f, a, b: RtVal, pos: RtPos): int =
  let r = rtCall(f, [a, b], pos)
  if r.kind == rtkBool:
    if r.b: return -1
    return (if rtTruthy(rtCall(f, [b, a], pos)): 1 else: 0)
  if r.kind == rtkNil: rtCastError(r, "java.lang.Number", pos)
  if not rtNumeric(r): rtCastError(r, "java.lang.Number", pos)
  int(rtIntValue(if r.kind in {rtkInt, rtkBig}: r else: rtInt(rtJavaLong(rtToFloat(r)))))

# Whether every element is a long: compare then orders them as numbers,
# which rtSortLongs does without a call per comparison (a sort of a million
# longs took four times as long through compare).
proc rtAllLongs(items: seq[RtVal]): bool =
  for x in items:
    if x.kind != rtkInt: return false
  true

proc rtSortItems(items: var seq[RtVal], cmpFn: RtVal, keyFn: RtVal, pos: RtPos) =
  if keyFn.kind == rtkUnbound:
    if cmpFn.kind == rtkUnbound and items.len > 1 and rtAllLongs(items):
      var longs = newSeq[int64](items.len)
      for k in 0 ..< items.len: longs[k] = items[k].i
      rtSortLongs(longs)
      for k in 0 ..< items.len: items[k] = rtInt(longs[k])
      return
    if cmpFn.kind == rtkUnbound:
      rtStableSort(items, proc (x, y: RtVal): int = rtCompare(x, y, pos))
    else:
      rtStableSort(items, proc (x, y: RtVal): int = rtComparatorCall(cmpFn, x, y, pos))
    return
  # Keys once each, sorted beside their elements.
  var keyed = newSeq[(RtVal, RtVal)](items.len)
  for k in 0 ..< items.len: keyed[k] = (rtCall(keyFn, [items[k]], pos), items[k])
  if cmpFn.kind == rtkUnbound:
    rtStableSort(keyed, proc (x, y: (RtVal, RtVal)): int = rtCompare(x[0], y[0], pos))
  else:
    rtStableSort(keyed, proc (x, y: (RtVal, RtVal)): int = rtComparatorCall(cmpFn, x[0], y[0], pos))
  for k in 0 ..< items.len: items[k] = keyed[k][1]

proc rtSortedSeq(items: sink seq[RtVal]): RtVal =
  if items.len == 0: rtEmptyListVal else: rtArrSeq(items, raoOther)

proc rtSort*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/sort", pos)
  rtNeedSeqable(args[^1], pos)
  var items = rtToArray(args[^1])
  rtSortItems(items, (if args.len == 2: args[0] else: RtVal()), RtVal(), pos)
  rtSortedSeq(items)

proc rtSortBy*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 3, "clojure.core/sort-by", pos)
  rtNeedSeqable(args[^1], pos)
  var items = rtToArray(args[^1])
  rtSortItems(items, (if args.len == 3: args[1] else: RtVal()), args[0], pos)
  rtSortedSeq(items)

# ---------------------------------------------------------------- random

# A generator of the program's own (xorshift64*), seeded from the clock
# unless PELLUX_SEED fixes it; Clojure's own numbers are not reproduced.
var rtRandomState = 0'u64

proc rtCGetenv(name: cstring): cstring {.importc: "getenv", header: "<stdlib.h>".}
type RtTimespec {.importc: "struct timespec", header: "<time.h>".} = object
  tv_sec: clong
  tv_nsec: clong
proc rtClockGettime(clock: cint, ts: var RtTimespec): cint {.importc: "clock_gettime", header: "<time.h>".}
var rtClockRealtime {.importc: "CLOCK_REALTIME", header: "<time.h>".}: cint
var rtClockMonotonic {.importc: "CLOCK_MONOTONIC", header: "<time.h>".}: cint

proc rtNanosOf(clock: cint): int64 =
  var ts: RtTimespec
  discard rtClockGettime(clock, ts)
  int64(ts.tv_sec) * 1_000_000_000 + int64(ts.tv_nsec)

proc rtNextRandom(): uint64 =
  if rtRandomState == 0:
    let seed = rtCGetenv("PELLUX_SEED")
    var n = 0'u64
    if seed != nil:
      for ch in $seed:
        if ch in {'0'..'9'}: n = n * 10 + uint64(ord(ch) - ord('0'))
    else:
      n = uint64(rtNanosOf(rtClockRealtime))
    rtRandomState = n or 1
  var x = rtRandomState
  x = x xor (x shr 12)
  x = x xor (x shl 25)
  x = x xor (x shr 27)
  rtRandomState = x
  x * 0x2545F4914F6CDD1D'u64

proc rtRandomFloat(): float64 = float64(rtNextRandom() shr 11) / 9007199254740992.0

proc rtRand*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 1, "clojure.core/rand", pos)
  if args.len == 0: return rtFloat(rtRandomFloat())
  rtMul(rtFloat(rtRandomFloat()), args[0], pos)

proc rtRandInt*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/rand-int", pos)
  rtInt(rtJavaLong(rtToFloat(rtMul(rtFloat(rtRandomFloat()), args[0], pos))))

proc rtRandNth*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/rand-nth", pos)
  let n = rtCountOf(args[0], pos)
  rtNth(args[0], rtInt(rtJavaLong(rtRandomFloat() * float64(n))), pos)

proc rtShuffle*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/shuffle", pos)
  rtNeedSeqable(args[0], pos)
  var items = rtToArray(args[0])
  for k in countdown(items.high, 1):
    let j = int(rtNextRandom() mod uint64(k + 1))
    swap(items[k], items[j])
  rtMakeVector(items)
