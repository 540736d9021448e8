# Part of pellux_runtime.nim (joined to it by `include`): what functions
# need beyond rtFn: the rest arguments of a variadic arity, apply, and the
# function combinators of clojure.core.

# The arguments from `start` on as a seq, nil when there are none, as a
# variadic arity receives them.
proc rtArgsRest*(args: openArray[RtVal], start: int): RtVal =
  if start >= args.len: return rtNil
  var items = newSeqOfCap[RtVal](args.len - start)
  for k in start ..< args.len: items.add args[k]
  rtArrSeq(items, raoOther)

proc rtRestOf*(items: openArray[RtVal]): RtVal = rtArgsRest(items, 0)

proc rtNoArgs(): seq[RtVal] {.inline.} = discard

# (apply f a b... coll): the arguments before the last, then the elements
# of the last.
proc rtApply*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, -1, "apply", pos)
  var spread: seq[RtVal]
  for k in 1 ..< args.high: spread.add args[k]
  let last = args[^1]
  if not rtIsSeqable(last): rtNoSeq(last, pos)
  for x in rtItems(last): spread.add x
  rtCall(args[0], spread, pos)

# The functions these make are named as Clojure names their classes, but
# for the number Clojure gives each.
proc rtAnonymous(name: string, impl: RtFnImpl): RtVal = rtFn("clojure.core/" & name & "/fn", -1, impl)

proc rtPartial*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "partial", pos)
  if args.len == 1: return args[0]
  let f = args[0]
  let fixed = @(args.toOpenArray(1, args.high))
  rtAnonymous("partial", proc (more: openArray[RtVal]): RtVal =
    var all = fixed
    for x in more: all.add x
    rtCall(f, all, 0))

proc rtComp*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtAnonymous("comp", proc (xs: openArray[RtVal]): RtVal = xs[0])
  if args.len == 1: return args[0]
  let fns = @args
  rtAnonymous("comp", proc (xs: openArray[RtVal]): RtVal =
    result = rtCall(fns[^1], xs, 0)
    for k in countdown(fns.len - 2, 0): result = rtCall(fns[k], [result], 0))

proc rtComplement*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "complement", pos)
  let f = args[0]
  rtAnonymous("complement", proc (xs: openArray[RtVal]): RtVal = rtBool(not rtTruthy(rtCall(f, xs, 0))))

proc rtJuxt*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "juxt", pos)
  let fns = @args
  rtAnonymous("juxt", proc (xs: openArray[RtVal]): RtVal =
    var results: seq[RtVal]
    for f in fns: results.add rtCall(f, xs, 0)
    rtMakeVector(results))

proc rtConstantly*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "constantly", pos)
  let x = args[0]
  rtAnonymous("constantly", proc (xs: openArray[RtVal]): RtVal = x)

proc rtIdentity*(a: RtVal, pos: RtPos): RtVal = a

proc rtIdentity*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "identity", pos)
  args[0]

# (fnil f x), (fnil f x y), (fnil f x y z): nil among the first arguments
# is replaced by the default for its place.
proc rtFnil*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 4, "fnil", pos)
  let f = args[0]
  let defaults = @(args.toOpenArray(1, args.high))
  rtAnonymous("fnil", proc (xs: openArray[RtVal]): RtVal =
    var all = @xs
    for k in 0 ..< min(defaults.len, all.len):
      if all[k].kind == rtkNil: all[k] = defaults[k]
    rtCall(f, all, 0))

# ((every-pred p q) args...) is true when every predicate holds for every
# argument; ((some-fn p q) args...) the first truthy value of a predicate on
# an argument, else the last value found.
proc rtEveryPred*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "every-pred", pos)
  let preds = @args
  rtAnonymous("every-pred", proc (xs: openArray[RtVal]): RtVal =
    for p in preds:
      for x in xs:
        if not rtTruthy(rtCall(p, [x], 0)): return rtFalse
    rtTrue)

proc rtSomeFn*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "some-fn", pos)
  let preds = @args
  rtAnonymous("some-fn", proc (xs: openArray[RtVal]): RtVal =
    result = rtNil
    for p in preds:
      for x in xs:
        result = rtCall(p, [x], 0)
        if rtTruthy(result): return)

# The results of a function by its arguments, which are compared as = does.
proc rtMemoize*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "memoize", pos)
  let f = args[0]
  var cache = rtMakeMap([])
  rtAnonymous("memoize", proc (xs: openArray[RtVal]): RtVal =
    let key = rtMakeVector(xs)
    let missing = RtVal(kind: rtkUnbound)
    let known = rtGetImpl(cache, key, missing, 0)
    if known.kind != rtkUnbound: return known
    result = rtCall(f, xs, 0)
    cache = rtAssoc([cache, key, result], 0))

# (trampoline f args...): calls f, then each function it returns, with no
# arguments, until a value that is not a function.
proc rtTrampoline*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "trampoline", pos)
  result = rtCall(args[0], args.toOpenArray(1, args.high), pos)
  while result.kind == rtkFn: result = rtCall(result, rtNoArgs(), pos)
