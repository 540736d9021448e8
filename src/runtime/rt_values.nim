# Part of pellux_runtime.nim (joined to it by `include`): the value, the
# heap objects behind it, its hooks, identity, and the class names that
# Clojure's messages give each kind.

type
  # The kinds held in the value itself come first, then those on the heap.
  # rtkUnbound is the zero value: a global that no definition has set yet
  # (and a missing optional argument inside the runtime); no Clojure value
  # has it.
  RtKind* = enum
    rtkUnbound, rtkNil, rtkBool, rtkInt, rtkFloat, rtkChar,
    rtkBig, rtkRatio, rtkDecimal, rtkString, rtkKeyword, rtkSymbol,
    rtkList, rtkVector, rtkMap, rtkSet, rtkSeq, rtkFn, rtkRegex, rtkVar,
    rtkObject

  RtPos* = int

  # A big integer in sign and magnitude: little-endian base-2^32 limbs with
  # no zero limb at the top, so zero has no limbs at all.
  RtBig = object
    neg: bool
    mag: seq[uint32]

  RtFnImpl* = proc (args: openArray[RtVal]): RtVal {.closure.}
  # A builtin's direct overloads of one and two arguments, which the
  # library's loops (reduce, map, filter) call without an argument array.
  RtUnaryProc* = proc (a: RtVal, pos: RtPos): RtVal {.nimcall.}
  RtBinaryProc* = proc (a, b: RtVal, pos: RtPos): RtVal {.nimcall.}

  # Every heap object is acyclic: ORC then never tracks values as possible
  # cycle roots, which costs an eighth of the time of arithmetic-heavy
  # programs. Values are immutable and a closure captures only locals bound
  # before it exists, so a cycle needs a closure that names itself; such a
  # cycle is only left to the end of the program.
  RtBigRef {.acyclic.} = ref object
    val: RtBig

  RtRatio {.acyclic.} = ref object
    num, den: RtBig                     # reduced, den > 1

  # A BigDecimal: unscaled * 10^-scale.
  RtDecimal {.acyclic.} = ref object
    unscaled: RtBig
    scale: int

  # A string keeps its UTF-8 text; Java's UTF-16 units, which count and nth
  # index, are built once, at the first such call on a text that is not
  # ASCII (an ASCII text is its own units).
  RtStrRef {.acyclic.} = ref object
    s: string
    layout: RtTextLayout
    units: seq[uint16]
    hash: uint32                        # String.hashCode, once hashed
    hashed: bool

  RtTextLayout = enum rtlUnknown, rtlAscii, rtlUnits

  # A keyword's or symbol's text as written, "ns/name" or "name".
  RtNameRef {.acyclic.} = ref object
    full: string
    slash: int                          # where the namespace ends, or -1
    hash: uint32
    hashed: bool

  # A persistent list cell; the empty list has none.
  RtCons {.acyclic.} = ref object
    head: RtVal
    tail: RtCons
    cnt: int

  # A node of a vector's trie: 32 children, or 32 elements at the bottom.
  # The tail is a leaf of its own that the vectors grown from one another
  # share: each owns the prefix up to its own length, and conj appends in
  # place when that prefix is the whole leaf.
  RtVecNode {.acyclic.} = ref object
    kids: seq[RtVecNode]
    items: seq[RtVal]

  # A vector's trie; its count is the value's (RtVal.aux).
  RtVecRef {.acyclic.} = ref object
    shift: int
    root: RtVecNode
    tail: RtVecNode
    entry: bool                         # a map entry, [key value]

  # A hash trie's nodes, as Clojure's PersistentHashMap has them (the same
  # kinds, split at the same sizes), so that a walk meets the entries in
  # Clojure's order. Inside, a bitmap node keeps its entries and the nodes
  # below in two arrays, and an array node its 32 kids in four groups: a
  # change copies fewer references, and each copied reference is a count
  # to touch.
  RtHNodeKind = enum rhBitmap, rhArray, rhCollision

  RtHGroup {.acyclic.} = ref object
    kids: array[8, RtHNode]

  RtHNode {.acyclic.} = ref object
    case kind: RtHNodeKind
    of rhBitmap, rhCollision:
      datamap: uint32                   # rhBitmap: the slots that hold an entry
      nodemap: uint32                   # rhBitmap: the slots that hold a node
      kvs: seq[RtVal]                   # key, value, ... in slot order
      nodes: seq[RtHNode]               # in slot order
      hash: uint32                      # rhCollision: every key's hash
    of rhArray:
      groups: array[4, RtHGroup]        # kid i is groups[i div 8].kids[i mod 8]
      used: int                         # the kids not nil

  # A sorted map's tree (AVL, persistent by path copying).
  RtTNode {.acyclic.} = ref object
    key, val: RtVal
    left, right: RtTNode
    height: int

  RtMapShape = enum rmsArray, rmsHash, rmsSorted

  RtMapRef {.acyclic.} = ref object
    cnt: int
    case shape: RtMapShape
    of rmsArray:
      kvs: seq[RtVal]                   # key, value, key, value... in order
    of rmsHash:
      root: RtHNode
      hasNull: bool                     # the nil key lives beside the trie
      nullVal: RtVal
    of rmsSorted:
      tree: RtTNode
      cmp: RtVal                        # rtkUnbound: compare

  # A set is a map from each element to itself.
  RtSetRef {.acyclic.} = ref object
    m: RtMapRef

  RtArr {.acyclic.} = ref object
    items: seq[RtVal]

  # Where the elements of an array seq came from, for its class name.
  RtArrOrigin = enum raoArrayMap, raoHashMap, raoTreeMap, raoKeys, raoVals, raoSet, raoOther

  RtSeqShape = enum rssVec, rssStr, rssArr, rssCons, rssLazy, rssChunk, rssRange

  # A seq over something else, from a position; or a Cons cell, whose rest
  # is any seq (a list or another seq), or nil at the end.
  RtSeqRef {.acyclic.} = ref object
    case shape: RtSeqShape
    of rssVec:
      vec: RtVal
      vi: int
    of rssStr:
      str: RtStrRef
      si: int                           # a UTF-16 unit index
    of rssArr:
      arr: RtArr
      ai: int
      origin: RtArrOrigin
    of rssCons:
      first: RtVal
      more: RtVal
    # A LazySeq: its body as a function of no arguments, run once, at the
    # first look inside; then what it gave, as a seq (nil when empty).
    of rssLazy:
      thunk: RtVal                      # rtkUnbound once run
      realized: RtVal
    # A ChunkedCons: the elements of a chunk from ci on, then the seq after
    # the chunk (nil at the end).
    of rssChunk:
      chunk: RtArr
      ci: int
      after: RtVal
    # A LongRange: rcount (> 0) longs from rfrom, rstep apart.
    of rssRange:
      rfrom, rstep, rcount: int64

  RtFnData {.acyclic.} = ref object
    name: string
    arity: int                          # -1: any count; -2: `fixed` and `variadic`
    fixed: uint64                       # bit k: a fixed arity of k arguments
    variadic: int                       # the variadic arity's fixed count, or -1
    builtin: bool
    impl: RtFnImpl
    unary: RtUnaryProc                  # nil where the builtin has no direct overload
    binary: RtBinaryProc

  # A value of a host class that the program makes (an atom, an exception,
  # a delay...): each class a subtype, with the methods below.
  RtObject = ref object of RootObj

  RtRegexRef {.acyclic.} = ref object
    source: string
    compiled: RtRegex                   # at its first use

  # A var as `#'name` gives it: its name and a way to read its value.
  RtVarRef {.acyclic.} = ref object
    name: string                        # qualified, "user/x"
    getter: proc (): RtVal {.closure.}
    reduced: bool                       # (reduced x): no var, the box reduce stops at

  # Sixteen bytes: the kind and one word, which holds a number, a character
  # or a boolean itself (so arithmetic allocates nothing) and a reference to
  # the heap object of every other kind; `aux`, in the room beside the kind,
  # is a vector's count.
  RtVal* = object
    aux: uint32
    case kind*: RtKind
    of rtkUnbound, rtkNil: discard
    of rtkBool: b: bool
    of rtkInt: i: int64
    of rtkFloat: f: float64
    of rtkChar: c: int32                # a UTF-16 unit
    of rtkBig: big: RtBigRef
    of rtkRatio: rat: RtRatio
    of rtkDecimal: dec: RtDecimal
    of rtkString: str: RtStrRef
    of rtkKeyword, rtkSymbol: name: RtNameRef
    of rtkList: lst: RtCons             # nil: the empty list
    of rtkVector: vec: RtVecRef
    of rtkMap: map: RtMapRef
    of rtkSet: set: RtSetRef
    of rtkSeq: sq: RtSeqRef
    of rtkFn: fn: RtFnData
    of rtkRegex: re: RtRegexRef
    of rtkVar: vr: RtVarRef
    of rtkObject: obj: RtObject

  RtError* = object of CatchableError
    cls*: string
    pos*: RtPos

# The methods of a host object; each class overrides those it has.
method rtObjClass(o: RtObject): string {.base, locks: "unknown".} = "java.lang.Object"
method rtObjWrite(o: RtObject, buf: var string, readably: bool) {.base, locks: "unknown".} =
  buf.add "#object["
  buf.add rtObjClass(o)
  buf.add "]"
# Its text as `str` gives it, Java's toString.
method rtObjText(o: RtObject): string {.base, locks: "unknown".} = rtObjClass(o) & "@0"
# Whether it equals another host object; identity is tested before.
method rtObjEquiv(o: RtObject, other: RtObject): bool {.base, locks: "unknown".} = false
# A call of the object as a function: only a multimethod takes one.
method rtObjCallable(o: RtObject): bool {.base, locks: "unknown".} = false
method rtObjInvoke(o: RtObject, args: openArray[RtVal], pos: RtPos): RtVal {.base, locks: "unknown".} =
  raise (ref RtError)(msg: "class " & rtObjClass(o) & " cannot be cast to class clojure.lang.IFn",
                      cls: "ClassCastException", pos: pos)
method rtObjDeref(o: RtObject, pos: RtPos): RtVal {.base, locks: "unknown".} =
  raise (ref RtError)(msg: "class " & rtObjClass(o) & " cannot be cast to class clojure.lang.IDeref",
                      cls: "ClassCastException", pos: pos)

# The value's own hooks, inline so that a generated function copies and
# drops a number with no call at all: only a heap kind has a count to touch.
# Declared first, before any type that holds a value asks for them.
proc `=destroy`(v: var RtVal) {.inline.}
proc `=copy`(dest: var RtVal, src: RtVal) {.inline.}
proc `=sink`(dest: var RtVal, src: RtVal) {.inline.}

# A value moves as two words, the way its constructors write it: a copy
# of sixteen bytes at once could not take them from the stores just made.
type RtWords = array[2, uint64]

template rtCopyWords(dest: var RtVal, src: RtVal) =
  cast[ptr RtWords](addr dest)[] = cast[ptr RtWords](unsafeAddr src)[]

# ORC keeps a heap object's reference count two words before the object,
# in steps of 16 above four flag bits.
const rtRefStep = 16

proc rtRefWord(p: pointer): ptr int {.inline.} = cast[ptr int](cast[int](p) -% 2 * sizeof(int))

# Whether this is the last reference to a heap object.
proc rtLastRef(p: pointer): bool {.inline.} = (rtRefWord(p)[] and not (rtRefStep - 1)) == 0

proc rtDropSeqChain(s: var RtSeqRef)

# The heap kinds' halves of the hooks, out of line, so that the test of the
# kind is all that a generated function (or a loop of the library) inlines:
# with the whole `case` inside, gcc called the hook for every number.
proc rtDropHeap(v: var RtVal) {.noinline.} =
  case v.kind
  of rtkBig: `=destroy`(v.big)
  of rtkRatio: `=destroy`(v.rat)
  of rtkDecimal: `=destroy`(v.dec)
  of rtkString: `=destroy`(v.str)
  of rtkKeyword, rtkSymbol: `=destroy`(v.name)
  of rtkList: `=destroy`(v.lst)
  of rtkVector: `=destroy`(v.vec)
  of rtkMap: `=destroy`(v.map)
  of rtkSet: `=destroy`(v.set)
  of rtkSeq:
    # A realised lazy seq can be millions of cells long: the last
    # reference to its head lets go of them one after another, not
    # nested.
    if v.sq != nil and rtLastRef(cast[pointer](v.sq)): rtDropSeqChain(v.sq)
    else: `=destroy`(v.sq)
  of rtkFn: `=destroy`(v.fn)
  of rtkRegex: `=destroy`(v.re)
  of rtkVar: `=destroy`(v.vr)
  of rtkObject: `=destroy`(v.obj)
  else: discard

proc rtRefHeap(src: RtVal) {.noinline.} =
  case src.kind
  of rtkBig: GC_ref(src.big)
  of rtkRatio: GC_ref(src.rat)
  of rtkDecimal: GC_ref(src.dec)
  of rtkString: GC_ref(src.str)
  of rtkKeyword, rtkSymbol: GC_ref(src.name)
  of rtkList: GC_ref(src.lst)
  of rtkVector: GC_ref(src.vec)
  of rtkMap: GC_ref(src.map)
  of rtkSet: GC_ref(src.set)
  of rtkSeq: GC_ref(src.sq)
  of rtkFn: GC_ref(src.fn)
  of rtkRegex: GC_ref(src.re)
  of rtkVar: GC_ref(src.vr)
  of rtkObject: GC_ref(src.obj)
  else: discard

proc `=destroy`(v: var RtVal) =
  if v.kind >= rtkBig: rtDropHeap(v)

proc `=copy`(dest: var RtVal, src: RtVal) =
  if src.kind >= rtkBig: rtRefHeap(src)
  `=destroy`(dest)
  rtCopyWords(dest, src)

proc `=sink`(dest: var RtVal, src: RtVal) =
  `=destroy`(dest)
  rtCopyWords(dest, src)

proc rtDropSeqChain(s: var RtSeqRef) =
  var cur: RtSeqRef
  swap(cur, s)
  while cur != nil:
    var next: RtVal
    case cur.shape
    of rssCons: swap(next, cur.more)
    of rssLazy: swap(next, cur.realized)
    of rssChunk: swap(next, cur.after)
    else: discard
    cur = nil
    if next.kind == rtkSeq and next.sq != nil and rtLastRef(cast[pointer](next.sq)):
      swap(cur, next.sq)

# ---------------------------------------------------------------- errors

proc rtThrow*(cls, msg: string, pos: RtPos) {.noreturn.} =
  raise (ref RtError)(msg: msg, cls: cls, pos: pos)

# ---------------------------------------------------------------- identity

# Identity, as Java's == on the boxes: the same kind and the same word. A
# NaN is the one number whose identity shows (Clojure finds a boxed NaN
# equal to itself only through identity), so each NaN made carries a stamp
# of its own in its payload bits, which no arithmetic or printing reads.
proc rtSame*(a, b: RtVal): bool {.inline.} =
  if a.kind != b.kind: return false
  case a.kind
  of rtkUnbound, rtkNil: true
  of rtkBool: a.b == b.b
  of rtkInt: a.i == b.i
  of rtkFloat: cast[uint64](a.f) == cast[uint64](b.f)
  of rtkChar: a.c == b.c
  of rtkBig: a.big == b.big
  of rtkRatio: a.rat == b.rat
  of rtkDecimal: a.dec == b.dec
  of rtkString: a.str == b.str
  of rtkKeyword, rtkSymbol: a.name == b.name
  of rtkList: a.lst == b.lst
  of rtkVector: a.vec == b.vec and a.aux == b.aux
  of rtkMap: a.map == b.map
  of rtkSet: a.set == b.set
  of rtkSeq: a.sq == b.sq
  of rtkFn: a.fn == b.fn
  of rtkRegex: a.re == b.re
  of rtkVar: a.vr == b.vr
  of rtkObject: a.obj == b.obj

proc `==`*(a, b: RtVal): bool {.inline.} = rtSame(a, b)

# The generated code tests a global for a definition with `.isNil`; the
# emitter never makes a user name `isNil`.
proc rtIsUnbound*(v: RtVal): bool {.inline.} = v.kind == rtkUnbound
template isNil*(v: RtVal): bool = rtIsUnbound(v)

# ---------------------------------------------------------------- atoms

# A value of an inline kind, written as the two words it is (aux, then the
# kind, in the first; the payload in the second).
template rtInline(k: RtKind, payload: uint64): RtVal =
  cast[RtVal]([uint64(ord(k)) shl 32, payload])

static: doAssert sizeof(RtVal) == 16 and offsetOf(RtVal, kind) == 4 and sizeof(RtKind) == 1

# Templates, since Nim takes no constant of a type that can hold a reference.
template rtNil*: RtVal = rtInline(rtkNil, 0)
template rtTrue*: RtVal = rtInline(rtkBool, 1)
template rtFalse*: RtVal = rtInline(rtkBool, 0)
template rtEmptyListVal: RtVal = rtInline(rtkList, 0)

# The constructors write the two words into their result, which starts as
# zeros: an assignment of a value would go through the hooks, a call each
# time a number is made.
# On x86-64 the two words go in one sixteen-byte store: the caller copies
# the value on as sixteen bytes, and a load that wide cannot be fed from two
# narrower stores just made (the stall was most of a call of `+` in reduce).
when defined(amd64):
  type RtM128 {.importc: "__m128i", header: "<emmintrin.h>".} = object
  proc rtM128Of(hi, lo: uint64): RtM128 {.importc: "_mm_set_epi64x", header: "<emmintrin.h>".}
  proc rtM128Store(p: ptr RtM128, v: RtM128) {.importc: "_mm_storeu_si128", header: "<emmintrin.h>".}
  template rtInlineResult(k: RtKind, payload: uint64) =
    rtM128Store(cast[ptr RtM128](addr result), rtM128Of(payload, uint64(ord(k)) shl 32))
else:
  template rtInlineResult(k: RtKind, payload: uint64) =
    cast[ptr RtWords](addr result)[] = [uint64(ord(k)) shl 32, payload]

proc rtInt*(i: int64): RtVal {.inline.} = rtInlineResult(rtkInt, cast[uint64](i))

# The stamp of the last NaN made; see rtSame. The one mutable global of the
# values: a fresh identity needs a source that never repeats.
var rtNanStamp = 0'u64

proc rtFreshNaN(): float64 =
  inc rtNanStamp
  cast[float64](0x7FF8_0000_0000_0000'u64 or (rtNanStamp and 0x0007_FFFF_FFFF_FFFF'u64))

# Any double, infinities and NaN included (a NaN gets an identity of its own).
proc rtFloat*(f: float64): RtVal {.inline.} =
  rtInlineResult(rtkFloat, cast[uint64](if f != f: rtFreshNaN() else: f))

proc rtBool*(b: bool): RtVal {.inline.} = rtInlineResult(rtkBool, uint64(ord(b)))

# A character from its code, one UTF-16 unit (as a Java char is; no literal
# gives more).
proc rtChar*(c: int): RtVal {.inline.} = rtInlineResult(rtkChar, uint64(uint32(c)))

proc rtTruthy*(v: RtVal): bool {.inline.} =
  case v.kind
  of rtkNil: false
  of rtkBool: v.b
  else: true

proc rtFn*(name: string, arity: int, impl: RtFnImpl): RtVal =
  RtVal(kind: rtkFn, fn: RtFnData(name: name, arity: arity, variadic: -1, impl: impl))

# A function of several arities: bit k of `fixed` for each fixed arity of
# k arguments, and `variadic` the fixed count of the variadic one (or -1).
proc rtFnArities*(name: string, fixed: uint64, variadic: int, impl: RtFnImpl): RtVal =
  RtVal(kind: rtkFn, fn: RtFnData(name: name, arity: -2, fixed: fixed, variadic: variadic, impl: impl))

proc rtAccepts(fn: RtFnData, count: int): bool {.inline.} =
  if fn.arity >= 0: return count == fn.arity
  if fn.arity == -1: return true
  (count < 64 and (fn.fixed and (1'u64 shl count)) != 0) or (fn.variadic >= 0 and count >= fn.variadic)

# A pattern: its source as written between #" and ", kept raw.
proc rtRegex*(source: string): RtVal =
  RtVal(kind: rtkRegex, re: RtRegexRef(source: source))

# The var `qualifiedName` ("user/x"), whose value `getter` reads when the
# var is dereferenced or called.
proc rtVar*(qualifiedName: string, getter: proc (): RtVal {.closure.}): RtVal =
  RtVal(kind: rtkVar, vr: RtVarRef(name: qualifiedName, getter: getter))

# ---------------------------------------------------------------- class names

proc rtMapClass(m: RtMapRef): string =
  case m.shape
  of rmsArray: "clojure.lang.PersistentArrayMap"
  of rmsHash: "clojure.lang.PersistentHashMap"
  of rmsSorted: "clojure.lang.PersistentTreeMap"

proc rtSeqClass(s: RtSeqRef): string =
  case s.shape
  of rssVec: "clojure.lang.PersistentVector$ChunkedSeq"
  of rssStr: "clojure.lang.StringSeq"
  of rssCons: "clojure.lang.Cons"
  of rssLazy: "clojure.lang.LazySeq"
  of rssChunk: "clojure.lang.ChunkedCons"
  of rssRange: "clojure.lang.LongRange"
  of rssArr:
    case s.origin
    of raoArrayMap: "clojure.lang.PersistentArrayMap$Seq"
    of raoHashMap: "clojure.lang.PersistentHashMap$NodeSeq"
    of raoTreeMap: "clojure.lang.PersistentTreeMap$Seq"
    of raoKeys, raoSet: "clojure.lang.APersistentMap$KeySeq"
    of raoVals: "clojure.lang.APersistentMap$ValSeq"
    of raoOther: "clojure.lang.ArraySeq"

# The class names that Clojure's messages use.
proc rtClassName(v: RtVal): string =
  case v.kind
  of rtkNil, rtkUnbound: "nil"
  of rtkBool: "java.lang.Boolean"
  of rtkInt: "java.lang.Long"
  of rtkBig: "clojure.lang.BigInt"
  of rtkRatio: "clojure.lang.Ratio"
  of rtkDecimal: "java.math.BigDecimal"
  of rtkFloat: "java.lang.Double"
  of rtkString: "java.lang.String"
  of rtkKeyword: "clojure.lang.Keyword"
  of rtkSymbol: "clojure.lang.Symbol"
  of rtkList: (if v.lst == nil: "clojure.lang.PersistentList$EmptyList" else: "clojure.lang.PersistentList")
  of rtkVector: (if v.vec.entry: "clojure.lang.MapEntry" else: "clojure.lang.PersistentVector")
  of rtkMap: rtMapClass(v.map)
  of rtkSet: (if v.set.m.shape == rmsSorted: "clojure.lang.PersistentTreeSet" else: "clojure.lang.PersistentHashSet")
  of rtkSeq: rtSeqClass(v.sq)
  of rtkFn: "clojure.lang.AFunction"
  of rtkChar: "java.lang.Character"
  of rtkRegex: "java.util.regex.Pattern"
  of rtkVar: (if v.vr.reduced: "clojure.lang.Reduced" else: "clojure.lang.Var")
  of rtkObject: rtObjClass(v.obj)

# What follows the last of `seps` in a class's name: "Long" of
# "java.lang.Long".
proc rtNameAfterLast(name: string, seps: set[char]): string =
  var k = name.len
  while k > 0 and name[k - 1] notin seps: dec k
  name[k .. ^1]

proc rtShortClass(v: RtVal): string = rtNameAfterLast(rtClassName(v), {'.'})

proc rtCastError(v: RtVal, target: string, pos: RtPos) {.noreturn.} =
  if v.kind == rtkNil:
    rtThrow("NullPointerException", "Cannot use nil as " & target, pos)
  rtThrow("ClassCastException", "class " & rtClassName(v) &
    " cannot be cast to class " & target, pos)

# A method call on nil, as Clojure's reflection reports it.
proc rtNilTarget(pos: RtPos) {.noreturn.} =
  rtThrow("NullPointerException", "Cannot invoke \"Object.getClass()\" because \"target\" is null", pos)

# The reflector's report of a method that the target's class lacks, or
# lacks with that many arguments; the target is args[0].
proc rtNoMethod(name: string, args: openArray[RtVal], pos: RtPos) {.noreturn.} =
  let cls = rtClassName(args[0])
  if args.len == 1:
    rtThrow("IllegalArgumentException", "No matching field found: " & name & " for class " & cls, pos)
  rtThrow("IllegalArgumentException", "No matching method " & name & " found taking " & $(args.len - 1) &
    " args for class " & cls, pos)

proc rtNotNumber(v: RtVal, pos: RtPos) {.noreturn.} =
  rtCastError(v, "java.lang.Number", pos)

proc rtIndexError(idx, n: int64, pos: RtPos) {.noreturn.} =
  rtThrow("IndexOutOfBoundsException", "Index " & $idx & " out of bounds for length " & $n, pos)

proc rtArityError*(given: int, name: string, pos: RtPos) {.noreturn.} =
  rtThrow("ArityException", "Wrong number of args (" & $given & ") passed to: " & name, pos)

# What several parts need of the others before their definitions: equality
# and hashing (the collections hold keys), the text of a value (messages
# quote values), and calling a function (update, merge-with).
proc rtEquiv(a, b: RtVal): bool
proc rtHashOf(v: RtVal): uint32
proc rtCompare(a, b: RtVal, pos: RtPos): int
proc rtPrStr*(v: RtVal): string
proc rtPrintStr*(v: RtVal): string
proc rtToStr*(v: RtVal): string
proc rtCall*(f: RtVal, args: openArray[RtVal], pos: RtPos): RtVal
