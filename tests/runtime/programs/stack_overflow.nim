# Recursion without end: what was printed comes out, then the overflow is
# reported as Clojure's StackOverflowError, with status 1.
import pellux_runtime

proc down(n: RtVal): RtVal

proc down(n: RtVal): RtVal =
  result = rtInc(down(rtInc(n, 0)), 0)

proc body() =
  discard rtPrintln(rtStr("start"), 0)
  discard rtPrintln(down(rtInt(0)), 0)

rtRunProgram("deep.clj", body)
