# Part of pellux_runtime.nim (joined to it by `include`): the reference
# types of clojure.core that scripts hold their state in: atoms, with their
# watches and validators, volatiles, and delays.
#
# The program runs on one thread, so a swap! never has to retry.

type
  RtAtom = ref object of RtObject
    val: RtVal
    validator: RtVal                    # a function, or nil
    watches: seq[(RtVal, RtVal)]        # key and function, in the order added

  RtVolatile = ref object of RtObject
    val: RtVal

  # A delay runs its function once; what it threw, it throws again.
  RtDelay = ref object of RtObject
    fn: RtVal
    val: RtVal
    error: ref RtError
    done: bool

# Clojure prints a reference with its identity, which differs from run to
# run; the placeholder keeps the state it shows beside it.
proc rtWriteRef(buf: var string, cls: string, status: string, val: RtVal) =
  buf.add "#object["
  buf.add cls
  buf.add " 0x0 {:status "
  buf.add status
  buf.add ", :val "
  buf.add rtPrStr(val)
  buf.add "}]"

method rtObjClass(o: RtAtom): string {.locks: "unknown".} = "clojure.lang.Atom"
method rtObjDeref(o: RtAtom, pos: RtPos): RtVal {.locks: "unknown".} = o.val
method rtObjWrite(o: RtAtom, buf: var string, readably: bool) {.locks: "unknown".} = rtWriteRef(buf, "clojure.lang.Atom", ":ready", o.val)

method rtObjClass(o: RtVolatile): string {.locks: "unknown".} = "clojure.lang.Volatile"
method rtObjDeref(o: RtVolatile, pos: RtPos): RtVal {.locks: "unknown".} = o.val
method rtObjWrite(o: RtVolatile, buf: var string, readably: bool) {.locks: "unknown".} =
  rtWriteRef(buf, "clojure.lang.Volatile", ":ready", o.val)

method rtObjClass(o: RtDelay): string {.locks: "unknown".} = "clojure.lang.Delay"
method rtObjWrite(o: RtDelay, buf: var string, readably: bool) {.locks: "unknown".} =
  rtWriteRef(buf, "clojure.lang.Delay", (if o.done: ":ready" else: ":pending"), (if o.done: o.val else: rtNil))

method rtObjDeref(o: RtDelay, pos: RtPos): RtVal {.locks: "unknown".} =
  if not o.done:
    let fn = o.fn
    o.fn = rtNil
    o.done = true
    try:
      var noArgs: seq[RtVal]
      o.val = rtCall(fn, noArgs, pos)
    except RtError as e:
      o.error = e
  if o.error != nil: raise o.error
  o.val

proc rtAtomOf(v: RtVal, pos: RtPos): RtAtom =
  if v.kind != rtkObject or not (v.obj of RtAtom): rtCastError(v, "clojure.lang.IAtom", pos)
  RtAtom(v.obj)

proc rtVolatileOf(v: RtVal, pos: RtPos): RtVolatile =
  if v.kind != rtkObject or not (v.obj of RtVolatile): rtCastError(v, "clojure.lang.Volatile", pos)
  RtVolatile(v.obj)

# ---------------------------------------------------------------- atoms

proc rtValidate(validator, val: RtVal, pos: RtPos) =
  if validator.kind == rtkNil: return
  var ok = false
  try:
    ok = rtTruthy(rtCall(validator, [val], pos))
  except RtError as e:
    # A RuntimeException of the validator's own goes through; any other
    # exception becomes the refusal.
    if rtIsSubclass(e.cls, "RuntimeException"): raise
  if not ok: rtThrow("IllegalStateException", "Invalid reference state", pos)

proc rtSetAtom(self: RtVal, a: RtAtom, val: RtVal, pos: RtPos): RtVal =
  rtValidate(a.validator, val, pos)
  let old = a.val
  a.val = val
  for (key, fn) in a.watches: discard rtCall(fn, [key, self, old, val], pos)
  old

# (atom x & {:keys [validator meta]})
proc rtAtom*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "atom", pos)
  if args.len mod 2 == 0: rtThrow("IllegalArgumentException", "No value supplied for key: " & rtPrStr(args[^1]), pos)
  let a = RtAtom(val: args[0], validator: rtNil)
  var k = 1
  while k + 1 < args.len:
    if args[k].kind == rtkKeyword and args[k].name.full == "validator": a.validator = args[k + 1]
    k += 2
  rtValidate(a.validator, a.val, pos)
  RtVal(kind: rtkObject, obj: a)

proc rtAtom*(a: RtVal, pos: RtPos): RtVal = rtAtom([a], pos)

# (f old args...)
proc rtApplyTo(f, old: RtVal, args: openArray[RtVal], pos: RtPos): RtVal =
  var all = @[old]
  for x in args: all.add x
  rtCall(f, all, pos)

proc rtSwap*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, -1, "swap!", pos)
  let a = rtAtomOf(args[0], pos)
  result = rtApplyTo(args[1], a.val, args.toOpenArray(2, args.high), pos)
  discard rtSetAtom(args[0], a, result, pos)

proc rtSwapVals*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, -1, "swap-vals!", pos)
  let a = rtAtomOf(args[0], pos)
  let val = rtApplyTo(args[1], a.val, args.toOpenArray(2, args.high), pos)
  rtMakeVector([rtSetAtom(args[0], a, val, pos), val])

proc rtReset*(a, val: RtVal, pos: RtPos): RtVal =
  discard rtSetAtom(a, rtAtomOf(a, pos), val, pos)
  val

proc rtReset*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "reset!", pos)
  rtReset(args[0], args[1], pos)

proc rtResetVals*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "reset-vals!", pos)
  rtMakeVector([rtSetAtom(args[0], rtAtomOf(args[0], pos), args[1], pos), args[1]])

# compareAndSet compares by identity, as the JVM does.
proc rtCompareAndSet*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, 3, "compare-and-set!", pos)
  let a = rtAtomOf(args[0], pos)
  if not rtSame(a.val, args[1]): return rtFalse
  discard rtSetAtom(args[0], a, args[2], pos)
  rtTrue

# Pairs of a key and its function in the order added, as an atom keeps its
# watches and a multimethod its methods: a key added again keeps its place.
proc rtPutKeyed(pairs: var seq[(RtVal, RtVal)], key, f: RtVal) =
  for entry in pairs.mitems:
    if rtEquiv(entry[0], key):
      entry[1] = f
      return
  pairs.add((key, f))

proc rtRemoveKeyed(pairs: var seq[(RtVal, RtVal)], key: RtVal) =
  for k in 0 ..< pairs.len:
    if rtEquiv(pairs[k][0], key):
      pairs.delete(k)
      return

proc rtAddWatch*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, 3, "add-watch", pos)
  rtPutKeyed(rtAtomOf(args[0], pos).watches, args[1], args[2])
  args[0]

proc rtRemoveWatch*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "remove-watch", pos)
  rtRemoveKeyed(rtAtomOf(args[0], pos).watches, args[1])
  args[0]

proc rtSetValidator*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "set-validator!", pos)
  let a = rtAtomOf(args[0], pos)
  rtValidate(args[1], a.val, pos)
  a.validator = args[1]
  rtNil

proc rtGetValidator*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "get-validator", pos)
  rtAtomOf(args[0], pos).validator

# ---------------------------------------------------------------- volatiles

proc rtVolatile*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "volatile!", pos)
  RtVal(kind: rtkObject, obj: RtVolatile(val: args[0]))

proc rtVreset*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "vreset!", pos)
  rtVolatileOf(args[0], pos).val = args[1]
  args[1]

proc rtVswap*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, -1, "vswap!", pos)
  let v = rtVolatileOf(args[0], pos)
  v.val = rtApplyTo(args[1], v.val, args.toOpenArray(2, args.high), pos)
  v.val

proc rtIsVolatile*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "volatile?", pos)
  rtBool(args[0].kind == rtkObject and args[0].obj of RtVolatile)

# ---------------------------------------------------------------- delays

# (new clojure.lang.Delay f), as delay makes it.
proc rtNewDelay*(args: openArray[RtVal], pos: RtPos): RtVal =
  RtVal(kind: rtkObject, obj: RtDelay(fn: args[0], val: rtNil))

proc rtForce*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "force", pos)
  let x = args[0]
  if x.kind == rtkObject and x.obj of RtDelay: rtObjDeref(x.obj, pos) else: x

proc rtIsDelay*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "delay?", pos)
  rtBool(args[0].kind == rtkObject and args[0].obj of RtDelay)

proc rtIsRealized*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "realized?", pos)
  let x = args[0]
  if x.kind == rtkObject and x.obj of RtDelay: return rtBool(RtDelay(x.obj).done)
  rtCastError(x, "clojure.lang.IPending", pos)
