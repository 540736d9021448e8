# set-100k.clj as `pellux build` writes it once the emitter reaches the
# data builtins (see vector_1m.nim).
import pellux_runtime

proc add_from(i: RtVal, n: RtVal, s: RtVal): RtVal
proc add_all(c: RtVal, s: RtVal): RtVal
proc test_from(s: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal
proc test_all(s: RtVal, c: RtVal, acc: RtVal): RtVal
proc bench_work(): RtVal

let setLit = rtMakeSet([])

proc add_from(i: RtVal, n: RtVal, s: RtVal): RtVal =
  if rtLtB(i, n, 196637):
    result = add_from(rtInc(i, 196656), n, rtConj(s, rtMul(rtInt(3), i, 196674), 196666))
  else:
    result = s

proc add_all(c: RtVal, s: RtVal): RtVal =
  if rtLtB(c, rtInt(10), 262168):
    result = add_all(rtInc(c, 262187), add_from(rtMul(c, rtInt(10000), 262206), rtMul(rtInc(c, 262221), rtInt(10000), 262218), s))
  else:
    result = s

proc test_from(s: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal =
  if rtLtB(i, n, 327716):
    let tmp = rtInc(i, 327736)
    var tmp_2: RtVal
    if rtTruthy(rtContains(s, i, 327749)):
      tmp_2 = rtInc(acc, 327766)
    else:
      tmp_2 = acc
    result = test_from(s, tmp, n, tmp_2)
  else:
    result = acc

proc test_all(s: RtVal, c: RtVal, acc: RtVal): RtVal =
  if rtLtB(c, rtInt(30), 393246):
    result = test_all(s, rtInc(c, 393267), test_from(s, rtMul(c, rtInt(10000), 393286), rtMul(rtInc(c, 393301), rtInt(10000), 393298), acc))
  else:
    result = acc

proc bench_work(): RtVal =
  let s = add_all(rtInt(0), setLit)
  result = rtAdd(rtCount(s, 458786), test_all(s, rtInt(0), rtInt(0)), 458783)

proc programBody() =
  discard rtPrintln(bench_work(), 524289)

rtRunProgram("set-100k.clj", programBody)
