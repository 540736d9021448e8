# An exception that is not the runtime's still ends the program with the
# report and status 1, after the output so far.
import pellux_runtime

proc body() =
  discard rtPrintln(rtStr("start"), 0)
  raise newException(ValueError, "bad value")

rtRunProgram("other.clj", body)
