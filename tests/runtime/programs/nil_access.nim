# A fault that is not a full stack (a value that was never set) is reported
# as an illegal access, after the output so far, with status 1.
import pellux_runtime

var neverSet: RtVal

proc body() =
  discard rtPrintln(rtStr("before"), 0)
  discard rtPrintln(rtInc(neverSet, 0), 0)

rtRunProgram("nil.clj", body)
