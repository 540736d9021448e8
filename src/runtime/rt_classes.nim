# Part of pellux_runtime.nim (joined to it by `include`): classes as values.
# A program names a class (String, clojure.lang.IPersistentMap) to test a
# value with instance?, compares (class x) with it, or prints it; each class
# of a value knows the classes and interfaces it extends, as the JVM's do.

# Each class that values of the runtime have, with what it extends and
# implements, space-separated. The exceptions have their own hierarchy
# (rt_errors).
const
  rtCollSupers = " clojure.lang.IPersistentCollection clojure.lang.Seqable clojure.lang.IObj clojure.lang.IMeta java.io.Serializable"
  rtFnSupers = " clojure.lang.AFn clojure.lang.IFn java.lang.Runnable java.util.concurrent.Callable"
  rtVectorSupers = "clojure.lang.APersistentVector clojure.lang.IPersistentVector clojure.lang.Associative clojure.lang.ILookup" &
    " clojure.lang.IPersistentStack clojure.lang.Sequential clojure.lang.Reversible clojure.lang.Indexed clojure.lang.Counted" &
    " java.util.List java.util.Collection java.lang.Iterable java.util.RandomAccess java.lang.Comparable" & rtFnSupers & rtCollSupers
  rtMapSupers = "clojure.lang.APersistentMap clojure.lang.IPersistentMap clojure.lang.Associative clojure.lang.ILookup" &
    " clojure.lang.Counted java.util.Map java.lang.Iterable clojure.lang.IKVReduce" & rtFnSupers & rtCollSupers
  rtSetSupers = "clojure.lang.APersistentSet clojure.lang.IPersistentSet clojure.lang.Counted java.util.Set java.util.Collection" &
    " java.lang.Iterable" & rtFnSupers & rtCollSupers
  rtSeqSupers = "clojure.lang.ASeq clojure.lang.ISeq clojure.lang.Sequential java.util.List java.util.Collection java.lang.Iterable" &
    rtCollSupers
  rtNumberSupers = "java.lang.Number java.lang.Comparable java.io.Serializable"
  rtValueClasses = [
    ("java.lang.Object", ""),
    ("java.lang.Boolean", "java.lang.Comparable java.io.Serializable"),
    ("java.lang.Long", rtNumberSupers),
    ("java.lang.Double", rtNumberSupers),
    ("java.lang.Integer", rtNumberSupers),
    ("java.lang.Float", rtNumberSupers),
    ("java.lang.Short", rtNumberSupers),
    ("java.lang.Byte", rtNumberSupers),
    ("clojure.lang.BigInt", "java.lang.Number java.io.Serializable"),
    ("clojure.lang.Ratio", rtNumberSupers),
    ("java.math.BigDecimal", rtNumberSupers),
    ("java.math.BigInteger", rtNumberSupers),
    ("java.lang.Character", "java.lang.Comparable java.io.Serializable"),
    ("java.lang.String", "java.lang.CharSequence java.lang.Comparable java.io.Serializable"),
    ("clojure.lang.Keyword", "clojure.lang.Named java.lang.Comparable java.io.Serializable clojure.lang.IFn" &
      " java.lang.Runnable java.util.concurrent.Callable"),
    ("clojure.lang.Symbol", "clojure.lang.Named java.lang.Comparable clojure.lang.IObj clojure.lang.IMeta" & rtFnSupers &
      " java.io.Serializable"),
    ("clojure.lang.PersistentVector", rtVectorSupers),
    ("clojure.lang.MapEntry", "clojure.lang.AMapEntry clojure.lang.IMapEntry java.util.Map$Entry " & rtVectorSupers),
    ("clojure.lang.PersistentArrayMap", rtMapSupers),
    ("clojure.lang.PersistentHashMap", rtMapSupers),
    ("clojure.lang.PersistentTreeMap", "clojure.lang.Sorted clojure.lang.Reversible " & rtMapSupers),
    ("clojure.lang.PersistentHashSet", rtSetSupers),
    ("clojure.lang.PersistentTreeSet", "clojure.lang.Sorted clojure.lang.Reversible " & rtSetSupers),
    ("clojure.lang.PersistentList", "clojure.lang.IPersistentList clojure.lang.IPersistentStack clojure.lang.Counted " &
      rtSeqSupers),
    ("clojure.lang.PersistentList$EmptyList", "clojure.lang.IPersistentList clojure.lang.IPersistentStack clojure.lang.ISeq" &
      " clojure.lang.Counted clojure.lang.Sequential java.util.List java.util.Collection java.lang.Iterable" & rtCollSupers),
    ("clojure.lang.LazySeq", "clojure.lang.ISeq clojure.lang.Sequential clojure.lang.IPending java.util.List" &
      " java.util.Collection java.lang.Iterable" & rtCollSupers),
    ("clojure.lang.Cons", rtSeqSupers),
    ("clojure.lang.ChunkedCons", "clojure.lang.IChunkedSeq " & rtSeqSupers),
    ("clojure.lang.LongRange", "clojure.lang.IChunkedSeq clojure.lang.Counted clojure.lang.IReduce " & rtSeqSupers),
    ("clojure.lang.Range", "clojure.lang.IChunkedSeq clojure.lang.IReduce " & rtSeqSupers),
    ("clojure.lang.PersistentVector$ChunkedSeq", "clojure.lang.IChunkedSeq clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.StringSeq", "clojure.lang.IndexedSeq clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.ArraySeq", "clojure.lang.IndexedSeq clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.PersistentArrayMap$Seq", "clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.PersistentHashMap$NodeSeq", rtSeqSupers),
    ("clojure.lang.PersistentTreeMap$Seq", "clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.APersistentMap$KeySeq", "clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.APersistentMap$ValSeq", "clojure.lang.Counted " & rtSeqSupers),
    ("clojure.lang.AFunction", "clojure.lang.Fn clojure.lang.IObj clojure.lang.IMeta java.util.Comparator" &
      " java.io.Serializable" & rtFnSupers),
    ("java.util.regex.Pattern", "java.io.Serializable"),
    ("java.util.regex.Matcher", "java.util.regex.MatchResult"),
    ("clojure.lang.Var", "clojure.lang.ARef clojure.lang.IRef clojure.lang.IDeref clojure.lang.Settable clojure.lang.IMeta" &
      rtFnSupers),
    ("clojure.lang.Reduced", "clojure.lang.IDeref"),
    ("clojure.lang.Atom", "clojure.lang.ARef clojure.lang.IRef clojure.lang.IDeref clojure.lang.IAtom clojure.lang.IMeta"),
    ("clojure.lang.Volatile", "clojure.lang.IDeref"),
    ("clojure.lang.Delay", "clojure.lang.IDeref clojure.lang.IPending"),
    ("clojure.lang.Namespace", "clojure.lang.AReference clojure.lang.IReference clojure.lang.IMeta java.io.Serializable"),
    ("java.lang.Class", "java.io.Serializable"),
    ("clojure.lang.MultiFn", "clojure.lang.AFn clojure.lang.IFn java.lang.Runnable java.util.concurrent.Callable"),
  ]
  # Of the names above, those that are interfaces: a class of them prints as
  # "interface ...".
  rtInterfaceNames = [
    "java.io.Serializable", "java.lang.Comparable", "java.lang.CharSequence", "java.lang.Runnable", "java.lang.Iterable",
    "java.util.concurrent.Callable", "java.util.Comparator", "java.util.List", "java.util.Collection", "java.util.Map",
    "java.util.Map$Entry", "java.util.Set", "java.util.RandomAccess", "java.util.regex.MatchResult",
    "clojure.lang.Seqable", "clojure.lang.Associative", "clojure.lang.Named", "clojure.lang.Sequential",
    "clojure.lang.Reversible", "clojure.lang.Indexed", "clojure.lang.Counted", "clojure.lang.Sorted", "clojure.lang.Fn",
    "clojure.lang.Settable", "clojure.lang.IFn", "clojure.lang.IObj", "clojure.lang.IMeta",
    "clojure.lang.IPersistentCollection", "clojure.lang.IPersistentVector", "clojure.lang.IPersistentMap",
    "clojure.lang.IPersistentSet", "clojure.lang.IPersistentList", "clojure.lang.IPersistentStack", "clojure.lang.ISeq",
    "clojure.lang.ILookup", "clojure.lang.IMapEntry", "clojure.lang.IKVReduce", "clojure.lang.IChunkedSeq",
    "clojure.lang.IndexedSeq", "clojure.lang.IReduce", "clojure.lang.IPending", "clojure.lang.IRef", "clojure.lang.IDeref",
    "clojure.lang.IAtom", "clojure.lang.IReference",
  ]

# A class that a program names, or that (class x) gives: its full name.
type RtClass = ref object of RtObject
  name: string

proc rtClassWord(name: string): string =
  if name in rtInterfaceNames: "interface " else: "class "

method rtObjClass(o: RtClass): string {.locks: "unknown".} = "java.lang.Class"
method rtObjText(o: RtClass): string {.locks: "unknown".} = rtClassWord(o.name) & o.name
method rtObjWrite(o: RtClass, buf: var string, readably: bool) {.locks: "unknown".} = buf.add o.name
method rtObjEquiv(o: RtClass, other: RtObject): bool {.locks: "unknown".} =
  other of RtClass and RtClass(other).name == o.name

# An exception's class goes by its short name ("ArithmeticException"),
# every other by its full name.
proc rtClassValue*(name: string): RtVal =
  let full = (if '.' in name: name else: rtQualifiedClass(name))
  RtVal(kind: rtkObject, obj: RtClass(name: full))

proc rtClassOf*(x: RtVal, pos: RtPos): RtVal =
  if x.kind in {rtkNil, rtkUnbound}: rtNil else: rtClassValue(rtClassName(x))

proc rtClassOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "class", pos)
  rtClassOf(args[0], pos)

# (type x): the value's :type metadata, which the runtime keeps for none.
proc rtTypeOf*(x: RtVal, pos: RtPos): RtVal = rtClassOf(x, pos)

proc rtTypeOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "type", pos)
  rtClassOf(args[0], pos)

# Whether class `cls` (a full name) is `ancestor` or extends it.
proc rtValueClassIs(cls, ancestor: string): bool =
  if cls == ancestor or ancestor == "java.lang.Object": return true
  for entry in rtValueClasses:
    if entry[0] == cls:
      let supers = entry[1]
      var start = 0
      while start < supers.len:
        var stop = start
        while stop < supers.len and supers[stop] != ' ': inc stop
        if stop - start == ancestor.len and supers[start ..< stop] == ancestor: return true
        start = stop + 1
      return false
  false

proc rtIsInstanceOf*(cls, x: RtVal, pos: RtPos): RtVal =
  if not (cls.kind == rtkObject and cls.obj of RtClass): rtCastError(cls, "java.lang.Class", pos)
  if x.kind in {rtkNil, rtkUnbound}: return rtFalse
  let name = RtClass(cls.obj).name
  if rtThrowableOf(x) != nil:
    let short = rtNameAfterLast(name, {'.'})
    return rtBool(name == "java.lang.Object" or (rtQualifiedClass(short) == name and rtIsInstance(x, short)))
  rtBool(rtValueClassIs(rtClassName(x), name))

proc rtIsInstanceOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 2, "instance?", pos)
  rtIsInstanceOf(args[0], args[1], pos)

proc rtClassNamed(args: openArray[RtVal], methodName: string, pos: RtPos): string =
  rtNeedArgs(args, 1, 1, methodName, pos)
  let c = args[0]
  if c.kind == rtkNil: rtNilTarget(pos)
  if not (c.kind == rtkObject and c.obj of RtClass): rtNoMethod(methodName[1 .. ^1], args, pos)
  RtClass(c.obj).name

# Class.getName: "java.lang.Long"; getSimpleName: "Long", and of a nested
# class the part after its last `$`.
proc rtClassGetName*(args: openArray[RtVal], pos: RtPos): RtVal = rtStr(rtClassNamed(args, ".getName", pos))

proc rtClassGetSimpleName*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtStr(rtNameAfterLast(rtClassNamed(args, ".getSimpleName", pos), {'.', '$'}))
