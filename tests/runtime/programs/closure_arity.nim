# A closure called through rtCall with the wrong count fails at the call's
# position, after the output of the calls that worked.
import pellux_runtime

proc body() =
  let k = rtInt(10)
  let addK = rtFn("user/fn--1", 1, proc (args: openArray[RtVal]): RtVal = rtAdd(args[0], k, 0))
  discard rtPrintln(rtCall(addK, [rtInt(5)], 4 * 65536 + 1), 0)
  discard rtPrintln(rtCall(rtBuiltin("str"), [rtStr("x"), rtNil, rtKeyword("k")], 0), 0)
  discard rtCall(addK, [rtInt(1), rtInt(2)], 12 * 65536 + 40)

rtRunProgram("closure.clj", body)
