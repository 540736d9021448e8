# A fault that is not a full stack (a read through a pointer that was never
# set) is reported as an illegal access, after the output so far, with
# status 1.
import pellux_runtime

var neverSet: ptr int64

proc body() =
  discard rtPrintln(rtStr("before"), 0)
  discard rtPrintln(rtInt(neverSet[]), 0)

rtRunProgram("nil.clj", body)
