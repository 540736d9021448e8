# string-100k.clj as `pellux build` writes it once the emitter reaches the
# data builtins (see vector_1m.nim).
import pellux_runtime

proc times5(s: RtVal): RtVal
proc twice(s: RtVal, n: RtVal): RtVal
proc walk_from(s: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal
proc walk(s: RtVal, c: RtVal, acc: RtVal): RtVal
proc bench_work(): RtVal

proc times5(s: RtVal): RtVal =
  result = rtStrOf([s, s, s, s, s], 196625)

proc twice(s: RtVal, n: RtVal): RtVal =
  if rtIsZeroB(n, 262168):
    result = s
  else:
    result = twice(rtStrOf(s, s, 262190), rtDec(n, 262200))

proc walk_from(s: RtVal, i: RtVal, n: RtVal, acc: RtVal): RtVal =
  if rtLtB(i, n, 327715):
    let tmp = rtInc(i, 327735)
    var tmp_2: RtVal
    if rtEqB(rtNth(s, i, 327752), rtChar(97), 327749):
      tmp_2 = rtInc(acc, 327768)
    else:
      tmp_2 = acc
    result = walk_from(s, tmp, n, tmp_2)
  else:
    result = acc

proc walk(s: RtVal, c: RtVal, acc: RtVal): RtVal =
  if rtLtB(c, rtInt(1000), 393240):
    result = walk(s, rtInc(c, 393262), walk_from(s, rtMul(rtMod(c, rtInt(10), 393290), rtInt(10000), 393287), rtMul(rtInc(rtMod(c, rtInt(10), 393321), 393316), rtInt(10000), 393313), acc))
  else:
    result = acc

let strAbcde = rtStr("abcde")

proc bench_work(): RtVal =
  let s = twice(times5(times5(times5(times5(strAbcde)))), rtInt(5))
  result = rtAdd(rtCount(s, 524340), walk(s, rtInt(0), rtInt(0)), 524337)

proc programBody() =
  discard rtPrintln(bench_work(), 589825)

rtRunProgram("string-100k.clj", programBody)
