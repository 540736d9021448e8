# Naive (fib 30) written as the semantic translation writes it: every value
# an RtVal, every primitive a runtime call with its position.
#   (defn fib [n] (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
#   (println (fib 30))
import pellux_runtime

proc fib(n: RtVal): RtVal

proc fib(n: RtVal): RtVal =
  if rtLtB(n, rtInt(2), 131079):
    result = n
  else:
    result = rtAdd(fib(rtSub(n, rtInt(1), 262157)), fib(rtSub(n, rtInt(2), 262171)), 262149)

proc programBody() =
  discard rtPrintln(fib(rtInt(30)), 327681)

rtRunProgram("fib.clj", programBody)
