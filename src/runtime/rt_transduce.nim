# Part of pellux_runtime.nim (joined to it by `include`): reduced, and the
# transducers: a transducer is a function from a reducing function to
# another, and a reducing function takes no argument (init), one (the
# completion) or two (a step), as Clojure's do. State (take's count,
# partition-all's buffer) lives in each reducing function made, so that a
# transducer can be used again.

proc rtLibArgs(args: openArray[RtVal], lo, hi: int, name: string, pos: RtPos) {.inline.} =
  if args.len < lo or (hi >= 0 and args.len > hi): rtArityError(args.len, name, pos)

proc rtReducedOf(x: RtVal): RtVal =
  RtVal(kind: rtkVar, vr: RtVarRef(name: "", getter: proc (): RtVal = x, reduced: true))

proc rtIsReducedB(v: RtVal): bool {.inline.} = v.kind == rtkVar and v.vr.reduced

proc rtReduced*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/reduced", pos)
  rtReducedOf(args[0])

proc rtIsReduced*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/reduced?", pos)
  rtBool(rtIsReducedB(args[0]))

proc rtUnreduced*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/unreduced", pos)
  if rtIsReducedB(args[0]): args[0].vr.getter() else: args[0]

proc rtEnsureReduced*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/ensure-reduced", pos)
  if rtIsReducedB(args[0]): args[0] else: rtReducedOf(args[0])


type
  RtStepProc = proc (acc, x: RtVal): RtVal {.closure.}
  RtDoneProc = proc (acc: RtVal): RtVal {.closure.}

# A reducing function from its step and completion; init is rf's.
proc rtReducingFn(rf: RtVal, step: RtStepProc, done: RtDoneProc = nil): RtVal =
  rtFn("clojure.core/fn", -1, proc (a: openArray[RtVal]): RtVal =
    case a.len
    of 0: rtCall(rf, [], 0)
    of 1: (if done == nil: rtCall(rf, [a[0]], 0) else: done(a[0]))
    of 2: step(a[0], a[1])
    else: rtArityError(a.len, "clojure.core/fn", 0))

proc rtTransducer(make: proc (rf: RtVal): RtVal {.closure.}): RtVal =
  rtFn("clojure.core/fn", 1, proc (a: openArray[RtVal]): RtVal = make(a[0]))

type RtKeepMode = enum rkmFilter, rkmRemove, rkmKeep

proc rtMapTransducer(f: RtVal): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal = rtCall(rf, [acc, rtCall(f, [x], 0)], 0)))

proc rtFilterTransducer(f: RtVal, mode: RtKeepMode): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      let r = rtCall(f, [x], 0)
      case mode
      of rkmFilter: (if rtTruthy(r): rtCall(rf, [acc, x], 0) else: acc)
      of rkmRemove: (if rtTruthy(r): acc else: rtCall(rf, [acc, x], 0))
      of rkmKeep: (if r.kind == rtkNil: acc else: rtCall(rf, [acc, r], 0))))

proc rtTakeTransducer(n: int64): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var left = n
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      let before = left
      dec left
      let r = (if before > 0: rtCall(rf, [acc, x], 0) else: acc)
      if left <= 0 and not rtIsReducedB(r): rtReducedOf(r) else: r))

proc rtDropTransducer(n: int64): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var left = n
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      if left > 0:
        dec left
        acc
      else: rtCall(rf, [acc, x], 0)))

proc rtTakeWhileTransducer(f: RtVal): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      if rtTruthy(rtCall(f, [x], 0)): rtCall(rf, [acc, x], 0) else: rtReducedOf(acc)))

proc rtDropWhileTransducer(f: RtVal): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var dropping = true
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      if dropping and rtTruthy(rtCall(f, [x], 0)): return acc
      dropping = false
      rtCall(rf, [acc, x], 0)))

# cat: each input reduced into the result; a reduced from inside stays
# reduced for the reduce outside.
proc rtCatStep(rf, acc, x: RtVal): RtVal =
  result = acc
  for y in rtItems(x):
    result = rtCall(rf, [result, y], 0)
    if rtIsReducedB(result): return rtReducedOf(result)

proc rtCatTransducer(): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal = rtCatStep(rf, acc, x)))

proc rtMapcatTransducer(f: RtVal): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal = rtCatStep(rf, acc, rtCall(f, [x], 0))))

proc rtUnreducedVal(v: RtVal): RtVal = (if rtIsReducedB(v): v.vr.getter() else: v)

proc rtPartitionAllTransducer(n: int64): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var buf: seq[RtVal]
    rtReducingFn(rf,
      proc (acc, x: RtVal): RtVal =
        buf.add x
        if buf.len < n: return acc
        let v = rtMakeVector(buf)
        buf.setLen(0)
        rtCall(rf, [acc, v], 0),
      proc (acc: RtVal): RtVal =
        var r = acc
        if buf.len > 0:
          let v = rtMakeVector(buf)
          buf.setLen(0)
          r = rtUnreducedVal(rtCall(rf, [r, v], 0))
        rtCall(rf, [r], 0)))

proc rtPartitionByTransducer(f: RtVal): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var buf: seq[RtVal]
    var last = RtVal()
    rtReducingFn(rf,
      proc (acc, x: RtVal): RtVal =
        let k = rtCall(f, [x], 0)
        if last.kind == rtkUnbound or rtEquiv(k, last):
          last = k
          buf.add x
          return acc
        let v = rtMakeVector(buf)
        buf = @[x]
        last = k
        let r = rtCall(rf, [acc, v], 0)
        if rtIsReducedB(r): buf.setLen(0)
        r,
      proc (acc: RtVal): RtVal =
        var r = acc
        if buf.len > 0:
          let v = rtMakeVector(buf)
          buf.setLen(0)
          r = rtUnreducedVal(rtCall(rf, [r, v], 0))
        rtCall(rf, [r], 0)))

proc rtDedupeTransducer(): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var prior = RtVal()
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      if prior.kind != rtkUnbound and rtEquiv(prior, x): return acc
      prior = x
      rtCall(rf, [acc, x], 0)))

proc rtDistinctTransducer(): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var seen = rtEmptyHashSet()
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      var had: RtVal
      if rtMapGet(seen.m, x, had, 0): return acc
      seen = rtSetConj(seen, x, 0)
      rtCall(rf, [acc, x], 0)))

proc rtInterposeTransducer(sep: RtVal): RtVal =
  rtTransducer(proc (rf: RtVal): RtVal =
    var started = false
    rtReducingFn(rf, proc (acc, x: RtVal): RtVal =
      if not started:
        started = true
        return rtCall(rf, [acc, x], 0)
      let r = rtCall(rf, [acc, sep], 0)
      if rtIsReducedB(r): r else: rtCall(rf, [r, x], 0)))

proc rtCat*(args: openArray[RtVal], pos: RtPos): RtVal =
  # cat is the transducer itself: (cat rf).
  rtLibArgs(args, 1, 1, "clojure.core/cat", pos)
  rtCall(rtCatTransducer(), args, pos)

proc rtCompleting*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/completing", pos)
  let f = args[0]
  let cf = (if args.len == 2: args[1] else: RtVal())
  rtFn("clojure.core/fn", -1, proc (a: openArray[RtVal]): RtVal =
    case a.len
    of 0: rtCall(f, [], 0)
    of 1: (if cf.kind == rtkUnbound: a[0] else: rtCall(cf, [a[0]], 0))
    of 2: rtCall(f, [a[0], a[1]], 0)
    else: rtArityError(a.len, "clojure.core/fn", 0))
