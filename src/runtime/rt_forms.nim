# Part of pellux_runtime.nim (joined to it by `include`): what the
# expansions of clojure.core's macros call besides the ordinary functions,
# and the namespaces that `*ns*` names.

# A map of the keys and values of a seq, as a function's rest arguments
# give them to a map pattern (& {:keys [a]}); a seq of one map is that map.
proc rtSeqToMapForDestructuring*(s: RtVal, pos: RtPos): RtVal =
  let items = rtToArray(s)
  if items.len == 0: return rtMakeMap([])
  if items.len == 1: return items[0]
  # PersistentArrayMap.createAsIfByAssoc takes a key with no value for a
  # seq of entries to add, which it is not.
  if items.len mod 2 == 1: rtNoSeq(items[^1], pos)
  # Later values of a key given twice win, as assoc would have it.
  result = rtMakeMap([])
  var k = 0
  while k < items.len:
    result = rtAssoc([result, items[k], items[k + 1]], pos)
    k += 2

proc rtSeqToMapForDestructuring*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "seq-to-map-for-destructuring", pos)
  rtSeqToMapForDestructuring(args[0], pos)

# (unchecked-inc x) of a long wraps around instead of overflowing.
proc rtUncheckedInc*(a: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkInt: return rtInt(cast[int64](cast[uint64](a.i) + 1))
  rtInc(a, pos)

proc rtUncheckedInc*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "unchecked-inc", pos)
  rtUncheckedInc(args[0], pos)

# ---------------------------------------------------------------- namespaces

type RtNamespace = ref object of RtObject
  name: string

method rtObjClass(o: RtNamespace): string {.locks: "unknown".} = "clojure.lang.Namespace"
method rtObjText(o: RtNamespace): string {.locks: "unknown".} = o.name
method rtObjWrite(o: RtNamespace, buf: var string, readably: bool) {.locks: "unknown".} =
  buf.add "#object[clojure.lang.Namespace 0x0 "
  buf.add(if readably: rtPrStr(rtStr(o.name)) else: o.name)
  buf.add "]"

# The value of *ns* where the program names it.
proc rtNamespaceValue*(name: string): RtVal = RtVal(kind: rtkObject, obj: RtNamespace(name: name))

proc rtNsName*(a: RtVal, pos: RtPos): RtVal =
  if a.kind == rtkObject and a.obj of RtNamespace: return rtSymbol(RtNamespace(a.obj).name)
  rtCastError(a, "clojure.lang.Namespace", pos)

proc rtNsName*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "ns-name", pos)
  rtNsName(args[0], pos)
