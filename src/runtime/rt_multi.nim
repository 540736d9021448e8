# Part of pellux_runtime.nim (joined to it by `include`): multimethods.
# A MultiFn calls its dispatch function on the arguments and then the
# method for the value it gives: the method of an equal value, else of a
# value the given one `isa?` (a class and its ancestors, vectors element by
# element), else the default method.

type RtMultiFn = ref object of RtObject
  name: string
  dispatch: RtVal
  defaultValue: RtVal
  methods: seq[(RtVal, RtVal)]          # dispatch value, method; in the order added

method rtObjClass(o: RtMultiFn): string {.locks: "unknown".} = "clojure.lang.MultiFn"
method rtObjCallable(o: RtMultiFn): bool {.locks: "unknown".} = true

# (isa? child parent) without a hierarchy of keywords.
proc rtIsA(child, parent: RtVal): bool =
  if rtEquiv(child, parent): return true
  if child.kind == rtkObject and child.obj of RtClass and parent.kind == rtkObject and parent.obj of RtClass:
    return rtValueClassIs(RtClass(child.obj).name, RtClass(parent.obj).name)
  if child.kind == rtkVector and parent.kind == rtkVector and rtVecCount(child) == rtVecCount(parent):
    for k in 0 ..< rtVecCount(child):
      if not rtIsA(rtVecAt(child, k), rtVecAt(parent, k)): return false
    return true
  false

proc rtMethodFor(m: RtMultiFn, value: RtVal, found: var RtVal): bool =
  for (each, f) in m.methods:
    if rtEquiv(each, value):
      found = f
      return true
  for (each, f) in m.methods:
    if rtIsA(value, each):
      found = f
      return true
  for (each, f) in m.methods:
    if rtEquiv(each, m.defaultValue):
      found = f
      return true
  false

method rtObjInvoke(o: RtMultiFn, args: openArray[RtVal], pos: RtPos): RtVal {.locks: "unknown".} =
  let value = rtCall(o.dispatch, args, pos)
  var f: RtVal
  if not rtMethodFor(o, value, f):
    rtThrow("IllegalArgumentException",
            "No method in multimethod '" & o.name & "' for dispatch value: " & rtPrStr(value), pos)
  rtCall(f, args, pos)

# (new clojure.lang.MultiFn name dispatch default), as defmulti makes it.
proc rtNewMultiFn*(args: openArray[RtVal], pos: RtPos): RtVal =
  RtVal(kind: rtkObject, obj: RtMultiFn(name: rtToStr(args[0]), dispatch: args[1], defaultValue: args[2]))

proc rtMultiOf(v: RtVal, pos: RtPos): RtMultiFn =
  if not (v.kind == rtkObject and v.obj of RtMultiFn): rtCastError(v, "clojure.lang.MultiFn", pos)
  RtMultiFn(v.obj)

# (.addMethod multi value f), as defmethod calls it: a method for a value
# that has one already takes its place.
proc rtAddMethod*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 3, 3, ".addMethod", pos)
  rtPutKeyed(rtMultiOf(args[0], pos).methods, args[1], args[2])
  args[0]

proc rtRemoveMethod*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "remove-method", pos)
  rtRemoveKeyed(rtMultiOf(args[0], pos).methods, args[1])
  args[0]

proc rtGetMethod*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "get-method", pos)
  var f: RtVal
  if rtMethodFor(rtMultiOf(args[0], pos), args[1], f): f else: rtNil

# (methods multi): a map of each dispatch value to its method.
proc rtMethods*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "methods", pos)
  var pairs: seq[RtVal]
  for (each, f) in rtMultiOf(args[0], pos).methods:
    pairs.add each
    pairs.add f
  rtHashMap(pairs, pos)
