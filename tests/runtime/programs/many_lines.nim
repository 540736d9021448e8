# A normal end: every line of a long output arrives, status 0, nothing on
# standard error.
import pellux_runtime

proc body() =
  for k in 1 .. 30000:
    discard rtPrintln(rtInt(k), 0)

rtRunProgram("many.clj", body)
