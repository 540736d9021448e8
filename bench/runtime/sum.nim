# The sum of 0 .. 10^7 - 1 by recursion, in chunks of 10,000 so that the
# stack stays bounded, written as the semantic translation writes it.
#   (defn sum-range [a b acc] (if (< a b) (sum-range (inc a) b (+ acc a)) acc))
#   (defn sum-chunks [i n acc]
#     (if (< i n) (sum-chunks (inc i) n (sum-range (* i 10000) (* (inc i) 10000) acc)) acc))
#   (println (sum-chunks 0 1000 0))
import pellux_runtime

proc sumRange(a, b, acc: RtVal): RtVal
proc sumChunks(i, n, acc: RtVal): RtVal

proc sumRange(a, b, acc: RtVal): RtVal =
  if rtLtB(a, b, 131079):
    result = sumRange(rtInc(a, 196624), b, rtAdd(acc, a, 196634))
  else:
    result = acc

proc sumChunks(i, n, acc: RtVal): RtVal =
  if rtLtB(i, n, 393223):
    result = sumChunks(rtInc(i, 458769), n,
      sumRange(rtMul(i, rtInt(10000), 458790), rtMul(rtInc(i, 458805), rtInt(10000), 458802), acc))
  else:
    result = acc

proc programBody() =
  discard rtPrintln(sumChunks(rtInt(0), rtInt(1000), rtInt(0)), 589825)

rtRunProgram("sum.clj", programBody)
