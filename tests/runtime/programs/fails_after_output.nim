# Output first, then a run-time error at line 3, column 5: the output must
# come out whole and before the located message, and the status must be 1.
import pellux_runtime

proc body() =
  discard rtPrintln([rtStr("before"), rtInt(1), rtMakeVector([rtStr("a\nb"), rtNil])], 65537)
  discard rtPrint(rtStr("no newline"), 65537)
  discard rtDiv(rtInt(1), rtInt(0), 3 * 65536 + 5)
  discard rtPrintln(rtStr("never"), 65537)

rtRunProgram("dir/prog.clj", body)
