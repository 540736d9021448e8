# Part of pellux_runtime.nim (joined to it by `include`): clojure.set and
# clojure.walk, in the steps Clojure's own definitions take, so that the
# results come out in the same shapes and orders.

proc rtSetArg(v: RtVal, name: string, pos: RtPos): RtVal =
  if v.kind notin {rtkSet, rtkNil}: rtCastError(v, "clojure.lang.IPersistentSet", pos)
  v

proc rtSetDisjOne(s, x: RtVal, pos: RtPos): RtVal =
  if s.kind == rtkNil: rtNil else: rtSetVal(rtSetDisj(s.set, x, pos))

proc rtSetUnion*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtSetVal(rtEmptyHashSet())
  result = args[0]
  for k in 1 ..< args.len:
    var a = result
    var b = args[k]
    if rtCountOf(a, pos) < rtCountOf(b, pos): swap(a, b)
    for x in rtItems(b): a = rtConj(a, x, pos)
    result = a

proc rtSetIntersection*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.set/intersection", pos)
  result = args[0]
  for k in 1 ..< args.len:
    var a = result
    var b = args[k]
    if rtCountOf(b, pos) < rtCountOf(a, pos): swap(a, b)
    var r = a
    for x in rtItems(a):
      if not rtContainsB(b, x, pos): r = rtSetDisjOne(r, x, pos)
    result = r

proc rtSetDifference*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.set/difference", pos)
  result = args[0]
  for k in 1 ..< args.len:
    let b = args[k]
    var r = result
    if rtCountOf(result, pos) < rtCountOf(b, pos):
      for x in rtItems(result):
        if rtContainsB(b, x, pos): r = rtSetDisjOne(r, x, pos)
    else:
      for x in rtItems(b): r = rtSetDisjOne(r, x, pos)
    result = r

proc rtSetSelect*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/select", pos)
  result = args[1]
  for x in rtItems(args[1]):
    if not rtTruthy(rtCall(args[0], [x], pos)): result = rtSetDisjOne(result, x, pos)

proc rtSetProject*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/project", pos)
  var s = rtEmptyHashSet()
  for x in rtItems(args[0]): s = rtSetConj(s, rtSelectKeys([x, args[1]], pos), pos)
  rtSetVal(s)

proc rtRenameKeysOf(m, kmap: RtVal, pos: RtPos): RtVal =
  var dissocArgs = @[m]
  for k in rtItems(rtKeys(kmap, pos)): dissocArgs.add k
  result = rtDissoc(dissocArgs, pos)
  for e in rtItems(kmap):
    let old = rtEntryPart(e, 0, pos)
    if rtContainsB(m, old, pos):
      result = rtAssoc1(result, rtEntryPart(e, 1, pos), rtGetImpl(m, old, rtNil, pos), pos)

proc rtSetRenameKeys*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/rename-keys", pos)
  rtRenameKeysOf(args[0], args[1], pos)

proc rtSetRename*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/rename", pos)
  var s = rtEmptyHashSet()
  for x in rtItems(args[0]): s = rtSetConj(s, rtRenameKeysOf(x, args[1], pos), pos)
  rtSetVal(s)

proc rtSetIndex*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/index", pos)
  result = rtMapVal(rtEmptyArrayMap())
  for x in rtItems(args[0]):
    let ik = rtSelectKeys([x, args[1]], pos)
    result = rtAssoc1(result, ik, rtConj(rtGetImpl(result, ik, rtSetVal(rtEmptyHashSet()), pos), x, pos), pos)

proc rtSetMapInvert*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.set/map-invert", pos)
  var m = rtEmptyArrayMap()
  if args[0].kind == rtkMap:
    for (k, v) in rtMapPairs(args[0].map): m = rtMapAssoc(m, v, k, pos)
  rtMapVal(m)

proc rtSetJoin*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 3, "clojure.set/join", pos)
  var xrel = args[0]
  var yrel = args[1]
  var result0 = rtEmptyHashSet()
  if args.len == 2 and (rtCountOf(xrel, pos) == 0 or rtCountOf(yrel, pos) == 0): return rtSetVal(result0)
  var ks: RtVal
  var kmap = RtVal()
  if args.len == 3:
    kmap = args[2]
    ks = rtKeys(kmap, pos)
  else:
    # The keys the first elements of both share.
    let xk = rtSet(rtKeys(rtFirst(xrel, pos), pos), pos)
    let yk = rtSet(rtKeys(rtFirst(yrel, pos), pos), pos)
    ks = rtSetIntersection([xk, yk], pos)
  # Index the smaller relation (by the keymap's other side when given).
  var swapped = false
  if rtCountOf(xrel, pos) > rtCountOf(yrel, pos):
    swap(xrel, yrel)
    swapped = true
  let idxKeys =
    if kmap.kind == rtkUnbound: ks
    elif swapped: rtKeys(kmap, pos)
    else: rtVals(kmap, pos)
  let idx = rtSetIndex([xrel, (if idxKeys.kind == rtkNil: rtMakeVector([]) else: idxKeys)], pos)
  for x in rtItems(yrel):
    let probe =
      if kmap.kind == rtkUnbound: rtSelectKeys([x, ks], pos)
      elif swapped: rtRenameKeysOf(rtSelectKeys([x, rtVals(kmap, pos)], pos), rtSetMapInvert([kmap], pos), pos)
      else: rtRenameKeysOf(rtSelectKeys([x, rtKeys(kmap, pos)], pos), kmap, pos)
    let found = rtGetImpl(idx, probe, rtNil, pos)
    if found.kind != rtkNil:
      for y in rtItems(found): result0 = rtSetConj(result0, rtMerge([y, x], pos), pos)
  rtSetVal(result0)

proc rtSetIsSubset*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/subset?", pos)
  if rtCountOf(args[0], pos) > rtCountOf(args[1], pos): return rtFalse
  for x in rtItems(args[0]):
    if not rtContainsB(args[1], x, pos): return rtFalse
  rtTrue

proc rtSetIsSuperset*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.set/superset?", pos)
  rtSetIsSubset([args[1], args[0]], pos)

# ---------------------------------------------------------------- clojure.walk

proc rtWalkWith(inner, outer: proc (x: RtVal): RtVal {.closure.}, form: RtVal, pos: RtPos): RtVal =
  case form.kind
  of rtkList:
    var items: seq[RtVal]
    for x in rtItems(form): items.add inner(x)
    outer(rtMakeList(items))
  of rtkVector:
    if form.vec.entry:
      return outer(rtMapEntry(inner(rtVecAt(form, 0)), inner(rtVecAt(form, 1))))
    var v = rtEmptyVec()
    for x in rtItems(form): v = rtVecConj(v, inner(x))
    outer(v)
  of rtkSeq:
    var items: seq[RtVal]
    for x in rtItems(form): items.add inner(x)
    outer(if items.len == 0: rtEmptyListVal else: rtArrSeq(items, raoOther))
  of rtkMap, rtkSet:
    var r = rtEmpty(form, pos)
    for x in rtItems(form): r = rtConj(r, inner(x), pos)
    outer(r)
  else: outer(form)

proc rtWalk*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 3, 3, "clojure.walk/walk", pos)
  let inner = args[0]
  let outer = args[1]
  rtWalkWith(proc (x: RtVal): RtVal = rtCall(inner, [x], pos),
             proc (x: RtVal): RtVal = rtCall(outer, [x], pos), args[2], pos)

proc rtPostwalkWith(f: proc (x: RtVal): RtVal {.closure.}, form: RtVal, pos: RtPos): RtVal =
  rtWalkWith(proc (x: RtVal): RtVal = rtPostwalkWith(f, x, pos), f, form, pos)

proc rtPrewalkWith(f: proc (x: RtVal): RtVal {.closure.}, form: RtVal, pos: RtPos): RtVal =
  rtWalkWith(proc (x: RtVal): RtVal = rtPrewalkWith(f, x, pos), proc (x: RtVal): RtVal = x, f(form), pos)

proc rtPostwalk*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.walk/postwalk", pos)
  let f = args[0]
  rtPostwalkWith(proc (x: RtVal): RtVal = rtCall(f, [x], pos), args[1], pos)

proc rtPrewalk*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.walk/prewalk", pos)
  let f = args[0]
  rtPrewalkWith(proc (x: RtVal): RtVal = rtCall(f, [x], pos), args[1], pos)

proc rtRekey(form: RtVal, toKeyword: bool, pos: RtPos): RtVal =
  rtPostwalkWith(proc (x: RtVal): RtVal =
    if x.kind != rtkMap: return x
    var m = rtEmptyArrayMap()
    for (k, v) in rtMapPairs(x.map):
      let nk =
        if toKeyword and k.kind == rtkString: rtKeyword(k.str.s)
        elif not toKeyword and k.kind == rtkKeyword: rtStr(rtLocalName(k.name))
        else: k
      m = rtMapAssoc(m, nk, v, pos)
    rtMapVal(m), form, pos)

proc rtKeywordizeKeys*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.walk/keywordize-keys", pos)
  rtRekey(args[0], true, pos)

proc rtStringifyKeys*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.walk/stringify-keys", pos)
  rtRekey(args[0], false, pos)

proc rtReplacer(smap: RtVal, pos: RtPos): proc (x: RtVal): RtVal {.closure.} =
  result = proc (x: RtVal): RtVal =
    if rtContainsB(smap, x, pos): rtGetImpl(smap, x, rtNil, pos) else: x

proc rtPostwalkReplace*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.walk/postwalk-replace", pos)
  rtPostwalkWith(rtReplacer(args[0], pos), args[1], pos)

proc rtPrewalkReplace*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.walk/prewalk-replace", pos)
  rtPrewalkWith(rtReplacer(args[0], pos), args[1], pos)
