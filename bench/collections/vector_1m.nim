# vector-1m.clj as `pellux build` writes it once the emitter reaches the
# data builtins: every value an RtVal, every builtin a runtime call with its
# position. The bench runs this where the emitter cannot build the .clj yet.
import pellux_runtime

proc build_from(i: RtVal, n: RtVal, v: RtVal): RtVal
proc build(c: RtVal, v: RtVal): RtVal
proc sum_from(v: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal
proc sum_all(v: RtVal, c: RtVal, acc: RtVal): RtVal
proc bench_work(): RtVal

proc build_from(i: RtVal, n: RtVal, v: RtVal): RtVal =
  if rtLtB(i, n, 262175):
    result = build_from(rtInc(i, 262194), n, rtConj(v, i, 262204))
  else:
    result = v

proc build(c: RtVal, v: RtVal): RtVal =
  if rtLtB(c, rtInt(100), 327704):
    result = build(rtInc(c, 327724), build_from(rtMul(c, rtInt(10000), 327743), rtMul(rtInc(c, 327758), rtInt(10000), 327755), v))
  else:
    result = v

proc sum_from(v: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal =
  if rtLtB(i, n, 393251):
    result = sum_from(v, rtInc(i, 393271), n, rtAdd(acc, rtNth(v, i, 393289), 393281))
  else:
    result = acc

proc sum_all(v: RtVal, c: RtVal, acc: RtVal): RtVal =
  if rtLtB(c, rtInt(100), 458781):
    result = sum_all(v, rtInc(c, 458803), sum_from(v, rtMul(c, rtInt(10000), 458822), rtMul(rtInc(c, 458837), rtInt(10000), 458834), acc))
  else:
    result = acc

let vectorLit = rtMakeVector([])

proc bench_work(): RtVal =
  let v = build(rtInt(0), vectorLit)
  result = rtAdd(rtCount(v, 524321), sum_all(v, rtInt(0), rtInt(0)), 524318)

proc programBody() =
  discard rtPrintln(bench_work(), 589825)

rtRunProgram("vector-1m.clj", programBody)
