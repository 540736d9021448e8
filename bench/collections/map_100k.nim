# map-100k.clj as `pellux build` writes it once the emitter reaches the
# data builtins (see vector_1m.nim).
import pellux_runtime

proc put_from(i: RtVal, n: RtVal, m: RtVal): RtVal
proc put_all(c: RtVal, m: RtVal): RtVal
proc get_from(m: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal
proc get_all(m: RtVal, c: RtVal, acc: RtVal): RtVal
proc bench_work(): RtVal

let strK = rtStr("k")
let mapLit = rtMakeMap([])

proc put_from(i: RtVal, n: RtVal, m: RtVal): RtVal =
  if rtLtB(i, n, 196637):
    result = put_from(rtInc(i, 196656), n, rtAssoc([m, i, i, rtStrOf(strK, i, 196678), i], 196666))
  else:
    result = m

proc put_all(c: RtVal, m: RtVal): RtVal =
  if rtLtB(c, rtInt(5), 262168):
    result = put_all(rtInc(c, 262186), put_from(rtMul(c, rtInt(10000), 262205), rtMul(rtInc(c, 262220), rtInt(10000), 262217), m))
  else:
    result = m

proc get_from(m: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal =
  if rtLtB(i, n, 327715):
    result = get_from(m, rtInc(i, 327735), n, rtAdd([acc, rtGet(m, i, 327753), rtGet(m, rtStrOf(strK, i, 327770), 327763)], 327745))
  else:
    result = acc

proc get_all(m: RtVal, c: RtVal, acc: RtVal): RtVal =
  if rtLtB(c, rtInt(5), 393245):
    result = get_all(m, rtInc(c, 393265), get_from(m, rtMul(c, rtInt(10000), 393284), rtMul(rtInc(c, 393299), rtInt(10000), 393296), acc))
  else:
    result = acc

proc bench_work(): RtVal =
  let m = put_all(rtInt(0), mapLit)
  result = rtAdd(rtCount(m, 458784), get_all(m, rtInt(0), rtInt(0)), 458781)

proc programBody() =
  discard rtPrintln(bench_work(), 524289)

rtRunProgram("map-100k.clj", programBody)
