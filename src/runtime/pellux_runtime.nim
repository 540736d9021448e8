## pellux_runtime: the values and primitive functions that the Nim code of
## `pellux build` and `pellux exec` calls, with Clojure 1.11's meaning.
##
## The text works both as a module of its own (`import pellux_runtime`) and
## pasted verbatim at the top of a generated module, so every top-level name,
## exported or not, begins with `rt`/`Rt` (generated user names never do), and
## importing it runs nothing but the definitions of a few constants.
##
## Exported API (compile with `--mm:orc -d:release`):
##   types   RtKind (rtkUnbound rtkNil rtkBool rtkInt rtkFloat rtkChar rtkBig
##           rtkRatio rtkString rtkKeyword rtkSymbol rtkList rtkVector rtkFn
##           rtkSeq), RtVal (a 16-byte object, field `kind`: numbers,
##           characters, booleans and nil inside it, every other kind one
##           reference; its zero value is rtkUnbound, a global not yet set,
##           which `v.isNil` tests), RtPos (= int: line*65536+col),
##           RtFnImpl = proc (args: openArray[RtVal]): RtVal {.closure.},
##           RtError (CatchableError with `cls`, `pos`)
##   values  rtNil rtTrue rtFalse; rtInt(int64) rtFloat(float64) rtBool(bool)
##           rtSame(a, b) or a == b: identity, as Java's == on boxes
##           rtBigInt(decimal digits)
##           rtStr(string) rtKeyword(string) rtSymbol(string) rtChar(int)
##           rtMakeList(openArray[RtVal]) rtMakeVector(openArray[RtVal])
##           rtTruthy(v): bool
##   fns     rtFn(name, arity, impl) rtCall(f, args, pos)
##           rtArityError(given, name, pos) rtUnbound(name, pos)
##   errors  rtThrow(cls, msg, pos) rtRunProgram(sourcePath, body)
##   text    rtPrStr(v): string (readable, as `pr-str`)
##           rtPrintStr(v): string (as `print-str`)
##           rtToStr(v): string (as `str` of one value)
##   builtins, each as rtNAME(args: openArray[RtVal], pos) and the direct
##   overloads listed beside it (a = one RtVal, ab = two):
##     rtAdd + (a ab)   rtSub - (a ab)   rtMul * (a ab)   rtDiv / (a ab)
##     rtEq = (a ab)    rtNotEq not= (a ab)
##     rtLt < (a ab)    rtGt > (a ab)    rtLe <= (a ab)   rtGe >= (a ab)
##     rtNot not (a)    rtInc inc (a)    rtDec dec (a)
##     rtMod mod (ab)   rtRem rem (ab)   rtQuot quot (ab)
##     rtMax max (a ab) rtMin min (a ab) rtAbs abs (a)
##     rtIsZero zero? (a)  rtIsPos pos? (a)  rtIsNeg neg? (a)
##     rtIsEven even? (a)  rtIsOdd odd? (a)
##     rtStrOf str (a ab)  rtPrint print (a ab)  rtPrintln println (a ab)
##     rtCount count (a)   rtFirst first (a)     rtRest rest (a)
##     rtNth nth (ab, and (coll, idx, notFound, pos))
##     rtConj conj (a ab)  rtList list (a ab)    rtVector vector (a ab)
##     rtIsEmpty empty? (a)  rtIsNil nil? (a)
##   bool fast paths: rtEqB rtLtB rtGtB rtLeB rtGeB (a, b, pos): bool,
##     rtIsZeroB rtIsPosB rtIsNegB (a, pos): bool
##   rtBuiltin(name): the function value of a Clojure name ("+", "nil?", ...)
##   primitive paths, called where an operand's static type is a primitive
##   (see the emitter) and the boxed result would differ, all (a, b, pos):
##     rtDivD (/ with a double), rtSubD (- with a double),
##     rtSubL (- of two longs), rtMaxD rtMinD (max/min of two doubles),
##     rtEqD (= of two doubles), rtEqDB (the same as a bool);
##     rtBoxD(v): a primitive double local used as a value (a NaN afresh)

import system/formatfloat

type
  # rtkUnbound is the zero value: a global that no definition has set yet
  # (and a missing optional argument inside the runtime); no Clojure value
  # has it.
  # The kinds held in the value itself come first, then those on the heap.
  RtKind* = enum
    rtkUnbound, rtkNil, rtkBool, rtkInt, rtkFloat, rtkChar,
    rtkBig, rtkRatio, rtkString, rtkKeyword, rtkSymbol, rtkList, rtkVector,
    rtkFn, rtkSeq

  RtPos* = int

  # A big integer in sign and magnitude: little-endian base-2^32 limbs with
  # no zero limb at the top, so zero has no limbs at all.
  RtBig = object
    neg: bool
    mag: seq[uint32]

  RtFnImpl* = proc (args: openArray[RtVal]): RtVal {.closure.}

  # Every heap payload is acyclic: ORC then never tracks values as possible
  # cycle roots, which costs an eighth of the time of arithmetic-heavy
  # programs. Values are immutable and a closure captures only locals bound
  # before it exists, so a cycle needs a closure that names itself; such a
  # cycle is only left to the end of the program.
  RtBigRef {.acyclic.} = ref object
    val: RtBig

  RtRatio {.acyclic.} = ref object
    num, den: RtBig                     # reduced, den > 1

  RtStrRef {.acyclic.} = ref object
    s: string

  # A cons cell; the empty list has none.
  RtCons {.acyclic.} = ref object
    head, tail: RtVal                   # tail: rtkList or rtkSeq
    cnt: int

  # The elements of a vector, shared by the vectors and seqs cut from it: a
  # vector owns the prefix of `items` up to its own length, and conj appends
  # in place when that prefix is the whole store.
  RtStore {.acyclic.} = ref object
    items: seq[RtVal]
    chars: bool                         # a string's characters, for `rest`

  RtVecRef {.acyclic.} = ref object
    store: RtStore
    vlen: int

  RtSeqRef {.acyclic.} = ref object    # store[off ..< stop], printed as a list
    store: RtStore
    off, stop: int

  RtFnData {.acyclic.} = ref object
    name: string
    arity: int                          # -1: any count
    builtin: bool
    impl: RtFnImpl

  # Sixteen bytes: the kind and one word, which holds a number, a character
  # or a boolean itself (so arithmetic allocates nothing) and a reference to
  # the heap object of every other kind.
  RtVal* = object
    case kind*: RtKind
    of rtkUnbound, rtkNil: discard
    of rtkBool: b: bool
    of rtkInt: i: int64
    of rtkFloat: f: float64
    of rtkChar: c: int32                # a UTF-16 unit (or code point)
    of rtkBig: big: RtBigRef
    of rtkRatio: rat: RtRatio
    of rtkString, rtkKeyword, rtkSymbol: str: RtStrRef
    of rtkList: lst: RtCons             # nil: the empty list
    of rtkVector: vec: RtVecRef
    of rtkSeq: sq: RtSeqRef
    of rtkFn: fn: RtFnData

  RtError* = object of CatchableError
    cls*: string
    pos*: RtPos

# The value's own hooks, inline so that a generated function copies and
# drops a number with no call at all: only a heap kind has a count to touch.
proc `=destroy`(v: var RtVal) {.inline.}
proc `=copy`(dest: var RtVal, src: RtVal) {.inline.}
proc `=sink`(dest: var RtVal, src: RtVal) {.inline.}

proc `=destroy`(v: var RtVal) =
  if v.kind >= rtkBig:
    case v.kind
    of rtkBig: `=destroy`(v.big)
    of rtkRatio: `=destroy`(v.rat)
    of rtkString, rtkKeyword, rtkSymbol: `=destroy`(v.str)
    of rtkList: `=destroy`(v.lst)
    of rtkVector: `=destroy`(v.vec)
    of rtkSeq: `=destroy`(v.sq)
    of rtkFn: `=destroy`(v.fn)
    else: discard

proc `=copy`(dest: var RtVal, src: RtVal) =
  if src.kind >= rtkBig:
    case src.kind
    of rtkBig: GC_ref(src.big)
    of rtkRatio: GC_ref(src.rat)
    of rtkString, rtkKeyword, rtkSymbol: GC_ref(src.str)
    of rtkList: GC_ref(src.lst)
    of rtkVector: GC_ref(src.vec)
    of rtkSeq: GC_ref(src.sq)
    of rtkFn: GC_ref(src.fn)
    else: discard
  `=destroy`(dest)
  copyMem(addr dest, unsafeAddr src, sizeof(RtVal))

proc `=sink`(dest: var RtVal, src: RtVal) =
  `=destroy`(dest)
  copyMem(addr dest, unsafeAddr src, sizeof(RtVal))

# ---------------------------------------------------------------- errors

proc rtThrow*(cls, msg: string, pos: RtPos) {.noreturn.} =
  raise (ref RtError)(msg: msg, cls: cls, pos: pos)

# ---------------------------------------------------------------- values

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
  of rtkString, rtkKeyword, rtkSymbol: a.str == b.str
  of rtkList: a.lst == b.lst
  of rtkVector: a.vec == b.vec
  of rtkSeq: a.sq == b.sq
  of rtkFn: a.fn == b.fn

proc `==`*(a, b: RtVal): bool {.inline.} = rtSame(a, b)

# The generated code tests a global for a definition with `.isNil`, as it
# did when values were references; the emitter never makes a user name
# `isNil`.
proc rtIsUnbound*(v: RtVal): bool {.inline.} = v.kind == rtkUnbound
template isNil*(v: RtVal): bool = rtIsUnbound(v)

# Templates, since Nim takes no constant of a type that can hold a reference.
template rtNil*: RtVal = RtVal(kind: rtkNil)
template rtTrue*: RtVal = RtVal(kind: rtkBool, b: true)
template rtFalse*: RtVal = RtVal(kind: rtkBool, b: false)
template rtEmptyListVal: RtVal = RtVal(kind: rtkList)

proc rtInt*(i: int64): RtVal {.inline.} = RtVal(kind: rtkInt, i: i)

# The stamp of the last NaN made; see rtSame.
var rtNanStamp = 0'u64

proc rtFreshNaN(): float64 =
  inc rtNanStamp
  cast[float64](0x7FF8_0000_0000_0000'u64 or (rtNanStamp and 0x0007_FFFF_FFFF_FFFF'u64))

proc rtFloat*(f: float64): RtVal {.inline.} =
  RtVal(kind: rtkFloat, f: (if f != f: rtFreshNaN() else: f))

proc rtBool*(b: bool): RtVal {.inline.} = RtVal(kind: rtkBool, b: b)
proc rtStr*(s: string): RtVal = RtVal(kind: rtkString, str: RtStrRef(s: s))
proc rtKeyword*(name: string): RtVal = RtVal(kind: rtkKeyword, str: RtStrRef(s: name))
proc rtSymbol*(name: string): RtVal = RtVal(kind: rtkSymbol, str: RtStrRef(s: name))
proc rtChar*(c: int): RtVal = RtVal(kind: rtkChar, c: int32(c))

proc rtTruthy*(v: RtVal): bool {.inline.} =
  case v.kind
  of rtkNil: false
  of rtkBool: v.b
  else: true

proc rtListCount(v: RtVal): int {.inline.} =
  if v.lst == nil: 0 else: v.lst.cnt

proc rtCons(head, tail: RtVal): RtVal =
  let n = (if tail.kind == rtkList: rtListCount(tail) else: tail.sq.stop - tail.sq.off)
  RtVal(kind: rtkList, lst: RtCons(head: head, tail: tail, cnt: n + 1))

proc rtMakeList*(items: openArray[RtVal]): RtVal =
  result = rtEmptyListVal
  for k in countdown(items.high, 0):
    result = rtCons(items[k], result)

proc rtVecOf(items: sink seq[RtVal]): RtVal =
  let n = items.len
  RtVal(kind: rtkVector, vec: RtVecRef(store: RtStore(items: items), vlen: n))

proc rtMakeVector*(items: openArray[RtVal]): RtVal = rtVecOf(@items)

proc rtSeqOf(store: RtStore, off, stop: int): RtVal =
  RtVal(kind: rtkSeq, sq: RtSeqRef(store: store, off: off, stop: stop))

proc rtFn*(name: string, arity: int, impl: RtFnImpl): RtVal =
  RtVal(kind: rtkFn, fn: RtFnData(name: name, arity: arity, impl: impl))

# ---------------------------------------------------------------- big integers

proc rtbNorm(m: var seq[uint32]) =
  var n = m.len
  while n > 0 and m[n - 1] == 0: dec n
  m.setLen(n)

proc rtbFromU64(u: uint64, neg: bool): RtBig =
  result.neg = neg and u != 0
  if u != 0: result.mag.add uint32(u and 0xFFFF_FFFF'u64)
  if (u shr 32) != 0: result.mag.add uint32(u shr 32)

proc rtbFromInt(i: int64): RtBig =
  if i < 0: rtbFromU64(not cast[uint64](i) + 1, true)
  else: rtbFromU64(uint64(i), false)

proc rtbIsZero(a: RtBig): bool {.inline.} = a.mag.len == 0

proc rtbFitsInt(a: RtBig): bool =
  if a.mag.len > 2: return false
  var u = 0'u64
  for k in countdown(a.mag.high, 0): u = (u shl 32) or uint64(a.mag[k])
  if a.neg: u <= (1'u64 shl 63) else: u < (1'u64 shl 63)

# The low 64 bits in two's complement, as Java's longValue gives them.
proc rtbLow64(a: RtBig): int64 =
  var u = 0'u64
  for k in countdown(min(a.mag.high, 1), 0): u = (u shl 32) or uint64(a.mag[k])
  if a.neg: cast[int64](not u + 1) else: cast[int64](u)

proc rtbCmpMag(a, b: seq[uint32]): int =
  if a.len != b.len: return (if a.len < b.len: -1 else: 1)
  for k in countdown(a.high, 0):
    if a[k] != b[k]: return (if a[k] < b[k]: -1 else: 1)
  0

proc rtbAddMag(a, b: seq[uint32]): seq[uint32] =
  let n = max(a.len, b.len)
  result = newSeq[uint32](n + 1)
  var carry = 0'u64
  for k in 0 ..< n:
    let s = (if k < a.len: uint64(a[k]) else: 0'u64) +
            (if k < b.len: uint64(b[k]) else: 0'u64) + carry
    result[k] = uint32(s and 0xFFFF_FFFF'u64)
    carry = s shr 32
  result[n] = uint32(carry)
  rtbNorm(result)

# a - b for |a| >= |b|.
proc rtbSubMag(a, b: seq[uint32]): seq[uint32] =
  result = newSeq[uint32](a.len)
  var borrow = 0'i64
  for k in 0 ..< a.len:
    var d = int64(a[k]) - borrow - (if k < b.len: int64(b[k]) else: 0'i64)
    if d < 0:
      d += 0x1_0000_0000'i64
      borrow = 1
    else:
      borrow = 0
    result[k] = uint32(d)
  rtbNorm(result)

proc rtbMulMag(a, b: seq[uint32]): seq[uint32] =
  if a.len == 0 or b.len == 0: return @[]
  result = newSeq[uint32](a.len + b.len)
  for x in 0 ..< a.len:
    var carry = 0'u64
    let ax = uint64(a[x])
    for y in 0 ..< b.len:
      let t = ax * uint64(b[y]) + uint64(result[x + y]) + carry
      result[x + y] = uint32(t and 0xFFFF_FFFF'u64)
      carry = t shr 32
    result[x + b.len] = uint32(carry)
  rtbNorm(result)

# Division results come back through var parameters: Nim 1.6 can let a
# seq returned inside a tuple share its buffer with the caller's argument.
proc rtbDivSmall(a: seq[uint32], d: uint32, q: var seq[uint32]): uint32 =
  q = newSeq[uint32](a.len)
  var r = 0'u64
  for k in countdown(a.high, 0):
    let cur = (r shl 32) or uint64(a[k])
    q[k] = uint32(cur div uint64(d))
    r = cur mod uint64(d)
  rtbNorm(q)
  uint32(r)

proc rtbLeadingZeros(x: uint32): int =
  var v = x
  while (v and 0x8000_0000'u32) == 0:
    v = v shl 1
    inc result

# Long division of magnitudes (Knuth, algorithm D), quotient and remainder.
proc rtbDivModMag(u, v: seq[uint32], quot, rem: var seq[uint32]) =
  if rtbCmpMag(u, v) < 0:
    quot = newSeq[uint32]()
    rem = u
    return
  if v.len == 1:
    let r = rtbDivSmall(u, v[0], quot)
    rem = (if r == 0: newSeq[uint32]() else: @[r])
    return
  let n = v.len
  let m = u.len - n
  let s = rtbLeadingZeros(v[n - 1])
  var vn = newSeq[uint32](n)
  var un = newSeq[uint32](u.len + 1)
  if s == 0:
    for k in 0 ..< n: vn[k] = v[k]
    for k in 0 ..< u.len: un[k] = u[k]
  else:
    for k in countdown(n - 1, 1): vn[k] = (v[k] shl s) or (v[k - 1] shr (32 - s))
    vn[0] = v[0] shl s
    un[u.len] = u[u.len - 1] shr (32 - s)
    for k in countdown(u.len - 1, 1): un[k] = (u[k] shl s) or (u[k - 1] shr (32 - s))
    un[0] = u[0] shl s
  var q = newSeq[uint32](m + 1)
  const base = 0x1_0000_0000'u64
  let vTop = uint64(vn[n - 1])
  let vNext = uint64(vn[n - 2])
  for j in countdown(m, 0):
    let top = (uint64(un[j + n]) shl 32) or uint64(un[j + n - 1])
    var qhat = top div vTop
    var rhat = top mod vTop
    while qhat >= base or qhat * vNext > ((rhat shl 32) or uint64(un[j + n - 2])):
      dec qhat
      rhat += vTop
      if rhat >= base: break
    var borrow = 0'i64
    var carry = 0'u64
    for k in 0 ..< n:
      let p = qhat * uint64(vn[k]) + carry
      carry = p shr 32
      let t = int64(un[k + j]) - borrow - int64(p and 0xFFFF_FFFF'u64)
      un[k + j] = uint32(t and 0xFFFF_FFFF'i64)
      borrow = (if t < 0: 1 else: 0)
    let t = int64(un[j + n]) - borrow - int64(carry)
    un[j + n] = uint32(t and 0xFFFF_FFFF'i64)
    if t < 0:
      dec qhat
      var c = 0'u64
      for k in 0 ..< n:
        let sum = uint64(un[k + j]) + uint64(vn[k]) + c
        un[k + j] = uint32(sum and 0xFFFF_FFFF'u64)
        c = sum shr 32
      un[j + n] = uint32((uint64(un[j + n]) + c) and 0xFFFF_FFFF'u64)
    q[j] = uint32(qhat)
  var r = newSeq[uint32](n)
  if s == 0:
    for k in 0 ..< n: r[k] = un[k]
  else:
    for k in 0 ..< n - 1: r[k] = (un[k] shr s) or (un[k + 1] shl (32 - s))
    r[n - 1] = un[n - 1] shr s
  rtbNorm(q)
  rtbNorm(r)
  quot = q
  rem = r

proc rtbNeg(a: RtBig): RtBig =
  result = a
  result.neg = not a.neg and a.mag.len > 0

proc rtbAbs(a: RtBig): RtBig =
  result = a
  result.neg = false

proc rtbAdd(a, b: RtBig): RtBig =
  if a.neg == b.neg:
    result.mag = rtbAddMag(a.mag, b.mag)
    result.neg = a.neg
  elif rtbCmpMag(a.mag, b.mag) >= 0:
    result.mag = rtbSubMag(a.mag, b.mag)
    result.neg = a.neg
  else:
    result.mag = rtbSubMag(b.mag, a.mag)
    result.neg = b.neg
  if result.mag.len == 0: result.neg = false

proc rtbSub(a, b: RtBig): RtBig = rtbAdd(a, rtbNeg(b))

proc rtbMul(a, b: RtBig): RtBig =
  result.mag = rtbMulMag(a.mag, b.mag)
  result.neg = a.neg != b.neg and result.mag.len > 0

# Truncating division, as Java's BigInteger divide and remainder.
proc rtbQuot(a, b: RtBig): RtBig =
  var r: seq[uint32]
  rtbDivModMag(a.mag, b.mag, result.mag, r)
  result.neg = (a.neg != b.neg) and result.mag.len > 0

proc rtbRem(a, b: RtBig): RtBig =
  var q: seq[uint32]
  rtbDivModMag(a.mag, b.mag, q, result.mag)
  result.neg = a.neg and result.mag.len > 0

proc rtbCmp(a, b: RtBig): int =
  if a.neg != b.neg: return (if a.neg: -1 else: 1)
  let c = rtbCmpMag(a.mag, b.mag)
  if a.neg: -c else: c

proc rtbSign(a: RtBig): int =
  if a.mag.len == 0: 0 elif a.neg: -1 else: 1

proc rtbGcd(a, b: RtBig): RtBig =
  var x = a.mag
  var y = b.mag
  while y.len > 0:
    var q, r: seq[uint32]
    rtbDivModMag(x, y, q, r)
    x = y
    y = r
  RtBig(mag: x)

proc rtbIsOne(a: RtBig): bool = not a.neg and a.mag.len == 1 and a.mag[0] == 1

proc rtbToString(a: RtBig): string =
  if a.mag.len == 0: return "0"
  var chunks: seq[uint32]
  var m = a.mag
  while m.len > 0:
    var q: seq[uint32]
    chunks.add rtbDivSmall(m, 1_000_000_000'u32, q)
    m = q
  if a.neg: result.add '-'
  result.add $chunks[^1]
  for k in countdown(chunks.high - 1, 0):
    let part = $chunks[k]
    for _ in part.len ..< 9: result.add '0'
    result.add part

proc rtStrtod(s: cstring, endp: pointer): cdouble {.importc: "strtod", header: "<stdlib.h>".}

# The double nearest the integer, as BigInteger.doubleValue gives it: C's
# strtod rounds a decimal text correctly.
proc rtbToFloat(a: RtBig): float64 =
  if rtbFitsInt(a): return float64(rtbLow64(a))
  let text = rtbToString(a)
  float64(rtStrtod(cstring(text), nil))

# ---------------------------------------------------------------- numbers

proc rtOvfAdd(a, b: int64, r: var int64): bool {.importc: "__builtin_add_overflow", nodecl.}
proc rtOvfSub(a, b: int64, r: var int64): bool {.importc: "__builtin_sub_overflow", nodecl.}
proc rtOvfMul(a, b: int64, r: var int64): bool {.importc: "__builtin_mul_overflow", nodecl.}

proc rtBigVal(b: sink RtBig): RtVal = RtVal(kind: rtkBig, big: RtBigRef(val: b))
proc rtRatioVal(n, d: sink RtBig): RtVal = RtVal(kind: rtkRatio, rat: RtRatio(num: n, den: d))

# A bigint (printed with N) from decimal digits with an optional sign.
proc rtBigInt*(digits: string): RtVal =
  var b = RtBig()
  var k = 0
  var neg = false
  if k < digits.len and (digits[k] == '-' or digits[k] == '+'):
    neg = digits[k] == '-'
    inc k
  while k < digits.len:
    b.mag = rtbAddMag(rtbMulMag(b.mag, @[10'u32]), (if digits[k] == '0': @[] else: @[uint32(ord(digits[k]) - ord('0'))]))
    inc k
  b.neg = neg and b.mag.len > 0
  rtBigVal(b)

# The class names that Clojure's messages use.
proc rtClassName(v: RtVal): string =
  case v.kind
  of rtkNil, rtkUnbound: "nil"
  of rtkBool: "java.lang.Boolean"
  of rtkInt: "java.lang.Long"
  of rtkBig: "clojure.lang.BigInt"
  of rtkRatio: "clojure.lang.Ratio"
  of rtkFloat: "java.lang.Double"
  of rtkString: "java.lang.String"
  of rtkKeyword: "clojure.lang.Keyword"
  of rtkSymbol: "clojure.lang.Symbol"
  of rtkList: (if rtListCount(v) == 0: "clojure.lang.PersistentList$EmptyList" else: "clojure.lang.PersistentList")
  of rtkVector: "clojure.lang.PersistentVector"
  of rtkSeq: (if v.sq.store.chars: "clojure.lang.StringSeq" else: "clojure.lang.PersistentVector$ChunkedSeq")
  of rtkFn: "clojure.lang.AFunction"
  of rtkChar: "java.lang.Character"

proc rtShortClass(v: RtVal): string =
  let full = rtClassName(v)
  var k = full.len
  while k > 0 and full[k - 1] != '.': dec k
  full[k .. ^1]

proc rtCastError(v: RtVal, target: string, pos: RtPos) {.noreturn.} =
  if v.kind == rtkNil:
    rtThrow("NullPointerException", "Cannot use nil as " & target, pos)
  rtThrow("ClassCastException", "class " & rtClassName(v) &
    " cannot be cast to class " & target, pos)

proc rtNotNumber(v: RtVal, pos: RtPos) {.noreturn.} =
  rtCastError(v, "java.lang.Number", pos)

# Numeric contagion: long < bigint < ratio < double.
proc rtRank(v: RtVal, pos: RtPos): int {.inline.} =
  case v.kind
  of rtkInt: 0
  of rtkBig: 1
  of rtkRatio: 2
  of rtkFloat: 3
  else: rtNotNumber(v, pos)

# Numbers finds both operands' kinds before it reads either (a nil is a
# NullPointerException then), and reads the first before the second.
proc rtPairRank(a, b: RtVal, pos: RtPos): int {.inline.} =
  if a.kind == rtkNil or b.kind == rtkNil: rtNotNumber(rtNil, pos)
  max(rtRank(a, pos), rtRank(b, pos))

proc rtIsZeroNum(v: RtVal): bool

# Division of every kind looks at the divisor first: its kind, then whether
# it is zero, and only then at the dividend.
proc rtDivisorFirst(a, b: RtVal, pos: RtPos): int =
  let rb = rtRank(b, pos)
  if rtIsZeroNum(b): rtThrow("ArithmeticException", "Divide by zero", pos)
  max(rtRank(a, pos), rb)

proc rtToBig(v: RtVal): RtBig =
  if v.kind == rtkInt: rtbFromInt(v.i) else: v.big.val

proc rtNumOf(v: RtVal): RtBig =
  if v.kind == rtkRatio: v.rat.num else: rtToBig(v)

proc rtDenOf(v: RtVal): RtBig =
  if v.kind == rtkRatio: v.rat.den else: rtbFromInt(1)

# A ratio's double goes through a 16-digit decimal quotient rounded half
# even, as Ratio.doubleValue does (so 2/3 is 0.6666666666666667).
proc rtRatioToFloat(num, den: RtBig): float64 =
  let neg = num.neg != den.neg
  var n = num.mag
  let d = den.mag
  # Scale n by 10 until the integer quotient has at least 17 digits.
  var scale = 0
  let ten = @[10'u32]
  var q, r: seq[uint32]
  rtbDivModMag(n, d, q, r)
  let limit = @[0x6FC1_0000'u32, 0x0023_86F2'u32] # 10^16
  while rtbCmpMag(q, limit) < 0:
    n = rtbMulMag(n, ten)
    inc scale
    rtbDivModMag(n, d, q, r)
  # Now q has >= 17 digits: reduce to exactly 16, rounding half even on
  # the dropped digits and the remainder.
  let digits = rtbToString(RtBig(mag: q))
  var drop = digits.len - 16
  var kept = digits[0 ..< 16]
  let firstDropped = digits[16]
  var restZero = r.len == 0
  for k in 17 ..< digits.len:
    if digits[k] != '0': restZero = false
  var roundUp = false
  if firstDropped > '5': roundUp = true
  elif firstDropped == '5':
    if not restZero: roundUp = true
    else: roundUp = (ord(kept[15]) - ord('0')) mod 2 == 1
  if roundUp:
    var k = 15
    while k >= 0:
      if kept[k] == '9':
        kept[k] = '0'
        dec k
      else:
        kept[k] = char(ord(kept[k]) + 1)
        break
    if k < 0:
      kept = "1" & kept[0 ..< 15]
      inc drop
  let exp10 = drop - scale
  let text = (if neg: "-" else: "") & kept & "e" & $exp10
  float64(rtStrtod(cstring(text), nil))

proc rtToFloat(v: RtVal): float64 =
  case v.kind
  of rtkInt: float64(v.i)
  of rtkBig: rtbToFloat(v.big.val)
  of rtkRatio: rtRatioToFloat(v.rat.num, v.rat.den)
  of rtkFloat: v.f
  else: 0.0

# num/den reduced, as Numbers.divide(BigInteger, BigInteger): a whole
# result is a bigint, never a long.
proc rtRatioOf(num, den: RtBig, pos: RtPos): RtVal =
  if rtbIsZero(den): rtThrow("ArithmeticException", "Divide by zero", pos)
  let g = rtbGcd(num, den)
  if rtbIsZero(g): return rtBigVal(RtBig())
  var n = rtbQuot(num, g)
  var d = rtbQuot(den, g)
  if d.neg:
    n = rtbNeg(n)
    d = rtbNeg(d)
  if rtbIsOne(d): return rtBigVal(n)
  rtRatioVal(n, d)

proc rtIsZeroNum(v: RtVal): bool =
  case v.kind
  of rtkInt: v.i == 0
  of rtkBig: rtbIsZero(v.big.val)
  of rtkRatio: false
  of rtkFloat: v.f == 0.0
  else: false

proc rtOverflow(pos: RtPos) {.noreturn.} =
  rtThrow("ArithmeticException", "long overflow", pos)

proc rtAddSlow(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtPairRank(a, b, pos)
  case r
  of 0: rtOverflow(pos)
  of 1: rtBigVal(rtbAdd(rtToBig(a), rtToBig(b)))
  of 2: rtRatioOf(rtbAdd(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtNumOf(b), rtDenOf(a))),
                  rtbMul(rtDenOf(a), rtDenOf(b)), pos)
  else: rtFloat(rtToFloat(a) + rtToFloat(b))

# Numbers.minus adds the negated subtrahend, negated in its own kind first:
# whatever the minuend, subtracting Long/MIN_VALUE overflows.
proc rtSubSlow(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtPairRank(a, b, pos)
  if b.kind == rtkInt and b.i == low(int64): rtOverflow(pos)
  case r
  of 0: rtOverflow(pos)
  of 1: rtBigVal(rtbSub(rtToBig(a), rtToBig(b)))
  of 2: rtRatioOf(rtbSub(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtNumOf(b), rtDenOf(a))),
                  rtbMul(rtDenOf(a), rtDenOf(b)), pos)
  else:
    # An exact zero negates to +0.0, so -0.0 minus 0 is 0.0.
    let y = rtToFloat(b)
    rtFloat(rtToFloat(a) + (if y == 0.0 and b.kind != rtkFloat: 0.0 else: -y))

proc rtMulSlow(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtPairRank(a, b, pos)
  case r
  of 0: rtOverflow(pos)
  of 1: rtBigVal(rtbMul(rtToBig(a), rtToBig(b)))
  of 2: rtRatioOf(rtbMul(rtNumOf(a), rtNumOf(b)), rtbMul(rtDenOf(a), rtDenOf(b)), pos)
  else: rtFloat(rtToFloat(a) * rtToFloat(b))

proc rtAdd*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if not rtOvfAdd(a.i, b.i, r): return rtInt(r)
  rtAddSlow(a, b, pos)

proc rtSub*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt and b.i != low(int64):
    var r: int64
    if not rtOvfSub(a.i, b.i, r): return rtInt(r)
  rtSubSlow(a, b, pos)

proc rtMul*(a, b: RtVal, pos: RtPos): RtVal {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt:
    var r: int64
    if not rtOvfMul(a.i, b.i, r): return rtInt(r)
  rtMulSlow(a, b, pos)

proc rtDiv*(a, b: RtVal, pos: RtPos): RtVal =
  # Numbers.divide returns a NaN operand before it looks at the other one.
  if a.kind == rtkFloat and a.f != a.f: return a
  if b.kind == rtkFloat and b.f != b.f: return b
  let r = rtDivisorFirst(a, b, pos)
  case r
  of 0:
    # LongOps.divide step by step, with Java's wrapping division and
    # negation: (/ Long/MIN_VALUE -1) is Long/MIN_VALUE there.
    var u = a.i
    var v = b.i
    while v != 0:
      let t = (if v == -1: 0'i64 else: u mod v)
      u = v
      v = t
    let g = u
    if g == 0: return rtInt(0)
    var n = (if g == -1: 0'i64 -% a.i else: a.i div g)
    var d = (if g == -1: 0'i64 -% b.i else: b.i div g)
    if d == 1: return rtInt(n)
    if d < 0:
      n = 0'i64 -% n
      d = 0'i64 -% d
    rtRatioVal(rtbFromInt(n), rtbFromInt(d))
  of 1, 2:
    rtRatioOf(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtDenOf(a), rtNumOf(b)), pos)
  else: rtFloat(rtToFloat(a) / rtToFloat(b))

proc rtNegate(a: RtVal, pos: RtPos): RtVal =
  case rtRank(a, pos)
  of 0:
    if a.i == low(int64): rtOverflow(pos)
    rtInt(-a.i)
  of 1: rtBigVal(rtbNeg(a.big.val))
  of 2: rtRatioVal(rtbNeg(a.rat.num), a.rat.den)
  else: rtFloat(-a.f)

proc rtInc*(a: RtVal, pos: RtPos): RtVal {.inline.} = rtAdd(a, rtInt(1), pos)
proc rtDec*(a: RtVal, pos: RtPos): RtVal {.inline.} = rtSub(a, rtInt(1), pos)

# Comparison result: -1, 0, 1, or 2 when unordered (a NaN is involved).
proc rtCompareNum(a, b: RtVal, pos: RtPos): int =
  if a.kind == rtkInt and b.kind == rtkInt:
    return (if a.i < b.i: -1 elif a.i > b.i: 1 else: 0)
  case rtPairRank(a, b, pos)
  of 0, 1: rtbCmp(rtToBig(a), rtToBig(b))
  of 2: rtbCmp(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtNumOf(b), rtDenOf(a)))
  else:
    let x = rtToFloat(a)
    let y = rtToFloat(b)
    if x < y: -1 elif x > y: 1 elif x == y: 0 else: 2

proc rtLtB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i < b.i
  else: rtCompareNum(a, b, pos) == -1

# Numbers.gt is lt with the operands swapped, so it reads b first.
proc rtGtB*(a, b: RtVal, pos: RtPos): bool {.inline.} = rtLtB(b, a, pos)

proc rtLeB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i <= b.i
  else:
    let c = rtCompareNum(a, b, pos)
    c == -1 or c == 0

proc rtGeB*(a, b: RtVal, pos: RtPos): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i >= b.i
  else:
    let c = rtCompareNum(a, b, pos)
    c == 1 or c == 0

proc rtLt*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtLtB(a, b, pos))
proc rtGt*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtGtB(a, b, pos))
proc rtLe*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtLeB(a, b, pos))
proc rtGe*(a, b: RtVal, pos: RtPos): RtVal {.inline.} = rtBool(rtGeB(a, b, pos))

proc rtIsZeroB*(a: RtVal, pos: RtPos): bool =
  discard rtRank(a, pos)
  rtIsZeroNum(a)

proc rtSignum(a: RtVal, pos: RtPos): int =
  case rtRank(a, pos)
  of 0: (if a.i < 0: -1 elif a.i > 0: 1 else: 0)
  of 1: rtbSign(a.big.val)
  of 2: rtbSign(a.rat.num)
  else: (if a.f < 0.0: -1 elif a.f > 0.0: 1 else: 0)

proc rtIsPosB*(a: RtVal, pos: RtPos): bool = rtSignum(a, pos) > 0
proc rtIsNegB*(a: RtVal, pos: RtPos): bool = rtSignum(a, pos) < 0

proc rtIsZero*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsZeroB(a, pos))
proc rtIsPos*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsPosB(a, pos))
proc rtIsNeg*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsNegB(a, pos))

proc rtPrStr*(v: RtVal): string
proc rtPrintStr*(v: RtVal): string
proc rtToStr*(v: RtVal): string

proc rtIsEvenB(a: RtVal, pos: RtPos): bool =
  case a.kind
  of rtkInt: (a.i and 1) == 0
  of rtkBig: (rtbLow64(a.big.val) and 1) == 0
  else: rtThrow("IllegalArgumentException", "Argument must be an integer: " & rtToStr(a), pos)

proc rtIsEven*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsEvenB(a, pos))
proc rtIsOdd*(a: RtVal, pos: RtPos): RtVal = rtBool(not rtIsEvenB(a, pos))

# Java's (long) cast of a double: NaN is 0, and out-of-range values stick
# at the ends of the long range.
proc rtJavaLong(f: float64): int64 =
  if f != f: 0'i64
  elif f >= 9.223372036854775807e18: high(int64)
  elif f <= -9.223372036854775808e18: low(int64)
  else: int64(f)

# Numbers.quotient and Numbers.remainder on doubles: a quotient outside the
# long range goes through BigDecimal, which refuses infinities and NaN.
proc rtFloatQuot(n, d: float64, pos: RtPos): float64 =
  let q = n / d
  if q <= 9.223372036854775807e18 and q >= -9.223372036854775808e18: return float64(rtJavaLong(q))
  if q != q or q == Inf or q == NegInf:
    rtThrow("NumberFormatException", "Infinite or NaN", pos)
  q

proc rtFloatRem(n, d: float64, pos: RtPos): float64 = n - rtFloatQuot(n, d, pos) * d

proc rtQuot*(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtDivisorFirst(a, b, pos)
  case r
  of 0:
    if a.i == low(int64) and b.i == -1: rtInt(a.i)  # Java wraps here
    else: rtInt(a.i div b.i)
  of 1: rtBigVal(rtbQuot(rtToBig(a), rtToBig(b)))
  of 2:
    rtBigVal(rtbQuot(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtDenOf(a), rtNumOf(b))))
  else: rtFloat(rtFloatQuot(rtToFloat(a), rtToFloat(b), pos))

proc rtRem*(a, b: RtVal, pos: RtPos): RtVal =
  let r = rtDivisorFirst(a, b, pos)
  case r
  of 0:
    if b.i == -1: rtInt(0)
    else: rtInt(a.i mod b.i)
  of 1: rtBigVal(rtbRem(rtToBig(a), rtToBig(b)))
  of 2:
    let q = rtBigVal(rtbQuot(rtbMul(rtNumOf(a), rtDenOf(b)), rtbMul(rtDenOf(a), rtNumOf(b))))
    rtSub(a, rtMul(q, b, pos), pos)
  else: rtFloat(rtFloatRem(rtToFloat(a), rtToFloat(b), pos))

proc rtMod*(a, b: RtVal, pos: RtPos): RtVal =
  let m = rtRem(a, b, pos)
  if rtIsZeroNum(m) or (rtIsPosB(a, pos) == rtIsPosB(b, pos)): m
  else: rtAdd(m, b, pos)

proc rtIsNaN(v: RtVal): bool {.inline.} = v.kind == rtkFloat and v.f != v.f

proc rtMax*(a, b: RtVal, pos: RtPos): RtVal =
  if rtIsNaN(a): return a
  if rtIsNaN(b): return b
  if rtGtB(a, b, pos): a else: b

proc rtMin*(a, b: RtVal, pos: RtPos): RtVal =
  if rtIsNaN(a): return a
  if rtIsNaN(b): return b
  if rtLtB(a, b, pos): a else: b

proc rtAbs*(a: RtVal, pos: RtPos): RtVal =
  case rtRank(a, pos)
  of 0: (if a.i < 0 and a.i != low(int64): rtInt(-a.i) else: a)
  of 1: rtBigVal(rtbAbs(a.big.val))
  of 2: rtRatioVal(rtbAbs(a.rat.num), a.rat.den)
  else: rtFloat(abs(a.f))

# ---------------------------------------------------------------- sequences

proc rtSeqCount(v: RtVal): int {.inline.} =
  if v.kind == rtkList: rtListCount(v) else: v.sq.stop - v.sq.off

# The code points of a UTF-8 string (a malformed byte stands for itself).
proc rtDecodeUtf8(s: string): seq[int32] =
  var k = 0
  while k < s.len:
    let b0 = ord(s[k])
    var cp = b0
    var extra = 0
    if b0 >= 0xF0 and b0 < 0xF8: (cp = b0 and 0x07; extra = 3)
    elif b0 >= 0xE0: (cp = b0 and 0x0F; extra = 2)
    elif b0 >= 0xC0: (cp = b0 and 0x1F; extra = 1)
    if extra > 0 and k + extra <= s.high:
      var ok = true
      for j in 1 .. extra:
        if (ord(s[k + j]) and 0xC0) != 0x80: ok = false
      if ok:
        for j in 1 .. extra: cp = (cp shl 6) or (ord(s[k + j]) and 0x3F)
        k += extra + 1
        result.add int32(cp)
        continue
    result.add int32(b0)
    inc k

proc rtAddUtf8(buf: var string, cp: int32) =
  let c = int(cp)
  if c < 0x80: buf.add char(c)
  elif c < 0x800:
    buf.add char(0xC0 or (c shr 6))
    buf.add char(0x80 or (c and 0x3F))
  elif c < 0x10000:
    buf.add char(0xE0 or (c shr 12))
    buf.add char(0x80 or ((c shr 6) and 0x3F))
    buf.add char(0x80 or (c and 0x3F))
  else:
    buf.add char(0xF0 or (c shr 18))
    buf.add char(0x80 or ((c shr 12) and 0x3F))
    buf.add char(0x80 or ((c shr 6) and 0x3F))
    buf.add char(0x80 or (c and 0x3F))

# A string's characters as a seq of character values.
proc rtStringSeq(s: string): RtVal =
  var items: seq[RtVal]
  for cp in rtDecodeUtf8(s): items.add rtChar(int(cp))
  let n = items.len
  rtSeqOf(RtStore(items: items, chars: true), 0, n)

proc rtNoSeq(v: RtVal, pos: RtPos) {.noreturn.} =
  rtThrow("IllegalArgumentException", "Don't know how to create ISeq from: " & rtClassName(v), pos)

proc rtCountOf(v: RtVal, pos: RtPos): int =
  case v.kind
  of rtkNil: 0
  of rtkList, rtkSeq: rtSeqCount(v)
  of rtkVector: v.vec.vlen
  of rtkString:
    # Java counts UTF-16 units: a code point above U+FFFF counts twice.
    var n = 0
    for cp in rtDecodeUtf8(v.str.s): n += (if cp > 0xFFFF: 2 else: 1)
    n
  else:
    rtThrow("UnsupportedOperationException", "count not supported on this type: " & rtShortClass(v), pos)

proc rtCount*(a: RtVal, pos: RtPos): RtVal = rtInt(rtCountOf(a, pos))

proc rtFirst*(a: RtVal, pos: RtPos): RtVal =
  case a.kind
  of rtkNil: rtNil
  of rtkList: (if rtListCount(a) == 0: rtNil else: a.lst.head)
  of rtkSeq: (if a.sq.off < a.sq.stop: a.sq.store.items[a.sq.off] else: rtNil)
  of rtkVector: (if a.vec.vlen > 0: a.vec.store.items[0] else: rtNil)
  of rtkString:
    if a.str.s.len == 0: rtNil else: rtChar(int(rtDecodeUtf8(a.str.s)[0]))
  else: rtNoSeq(a, pos)

proc rtRest*(a: RtVal, pos: RtPos): RtVal =
  case a.kind
  of rtkNil: rtEmptyListVal
  of rtkList: (if rtListCount(a) == 0: rtEmptyListVal else: a.lst.tail)
  of rtkSeq:
    if a.sq.stop - a.sq.off <= 1: rtEmptyListVal
    else: rtSeqOf(a.sq.store, a.sq.off + 1, a.sq.stop)
  of rtkVector:
    if a.vec.vlen <= 1: rtEmptyListVal
    else: rtSeqOf(a.vec.store, 1, a.vec.vlen)
  of rtkString:
    let chars = rtStringSeq(a.str.s)
    if chars.sq.stop <= 1: rtEmptyListVal
    else: rtSeqOf(chars.sq.store, 1, chars.sq.stop)
  else: rtNoSeq(a, pos)

proc rtIndexError(idx, n: int64, pos: RtPos) {.noreturn.} =
  rtThrow("IndexOutOfBoundsException", "Index " & $idx & " out of bounds for length " & $n, pos)

# The index as nth takes it, through RT.intCast: a long first (a double or
# a bigint outside the long range is refused), then an int.
proc rtIndexOf(v: RtVal, pos: RtPos): int64 =
  var n: int64
  case v.kind
  of rtkInt: n = v.i
  of rtkBig:
    if not rtbFitsInt(v.big.val):
      rtThrow("IllegalArgumentException", "Value out of range for long: " & rtbToString(v.big.val), pos)
    n = rtbLow64(v.big.val)
  of rtkFloat:
    if v.f < -9.223372036854775808e18 or v.f > 9.223372036854775807e18:
      rtThrow("IllegalArgumentException", "Value out of range for long: " & rtToStr(v), pos)
    n = rtJavaLong(v.f)
  of rtkRatio: n = rtbLow64(rtbQuot(v.rat.num, v.rat.den))
  else: rtNotNumber(v, pos)
  if n < int64(low(int32)) or n > int64(high(int32)):
    rtThrow("ArithmeticException", "integer overflow", pos)
  n

proc rtNthImpl(coll, idx: RtVal, notFound: RtVal, pos: RtPos): RtVal =
  let k = rtIndexOf(idx, pos)
  template missing(n: int64) =
    if notFound.kind != rtkUnbound: return notFound
    rtIndexError(k, n, pos)
  case coll.kind
  of rtkNil: rtNil
  of rtkVector:
    if k < 0 or k >= coll.vec.vlen: missing(coll.vec.vlen)
    coll.vec.store.items[k]
  of rtkSeq:
    let n = coll.sq.stop - coll.sq.off
    if k < 0 or k >= n: missing(n)
    coll.sq.store.items[coll.sq.off + int(k)]
  of rtkList:
    if k < 0 or k >= rtListCount(coll): missing(rtListCount(coll))
    var cur = coll
    var j = 0'i64
    while j < k and cur.kind == rtkList:
      cur = cur.lst.tail
      inc j
    if cur.kind == rtkList: cur.lst.head else: cur.sq.store.items[cur.sq.off + int(k - j)]
  of rtkString:
    let cps = rtDecodeUtf8(coll.str.s)
    if k < 0 or k >= cps.len:
      if notFound.kind != rtkUnbound: return notFound
      rtThrow("StringIndexOutOfBoundsException", "String index out of range: " & $k, pos)
    rtChar(int(cps[k]))
  else:
    rtThrow("UnsupportedOperationException", "nth not supported on this type: " & rtShortClass(coll), pos)

proc rtNth*(a, b: RtVal, pos: RtPos): RtVal = rtNthImpl(a, b, RtVal(), pos)
proc rtNth*(a, b, notFound: RtVal, pos: RtPos): RtVal = rtNthImpl(a, b, notFound, pos)

proc rtConj*(coll, x: RtVal, pos: RtPos): RtVal =
  case coll.kind
  of rtkNil, rtkList, rtkSeq: rtCons(x, (if coll.kind == rtkNil: rtEmptyListVal else: coll))
  of rtkVector:
    if coll.vec.vlen == coll.vec.store.items.len:
      coll.vec.store.items.add x
      RtVal(kind: rtkVector, vec: RtVecRef(store: coll.vec.store, vlen: coll.vec.vlen + 1))
    else:
      var items = coll.vec.store.items[0 ..< coll.vec.vlen]
      items.add x
      rtVecOf(items)
  else:
    rtCastError(coll, "clojure.lang.IPersistentCollection", pos)

proc rtIsEmptyB(a: RtVal, pos: RtPos): bool =
  case a.kind
  of rtkNil: true
  of rtkList, rtkSeq: rtSeqCount(a) == 0
  of rtkVector: a.vec.vlen == 0
  of rtkString: a.str.s.len == 0
  else: rtNoSeq(a, pos)

proc rtIsEmpty*(a: RtVal, pos: RtPos): RtVal = rtBool(rtIsEmptyB(a, pos))
proc rtIsNil*(a: RtVal, pos: RtPos): RtVal = rtBool(a.kind == rtkNil)
proc rtNot*(a: RtVal, pos: RtPos): RtVal = rtBool(not rtTruthy(a))

proc rtList*(a: RtVal, pos: RtPos): RtVal = rtCons(a, rtEmptyListVal)
proc rtList*(a, b: RtVal, pos: RtPos): RtVal = rtCons(a, rtCons(b, rtEmptyListVal))
proc rtList*(args: openArray[RtVal], pos: RtPos): RtVal = rtMakeList(args)
proc rtVector*(a: RtVal, pos: RtPos): RtVal = rtMakeVector([a])
proc rtVector*(a, b: RtVal, pos: RtPos): RtVal = rtMakeVector([a, b])
proc rtVector*(args: openArray[RtVal], pos: RtPos): RtVal = rtMakeVector(args)

# The elements of any sequential value, in order.
iterator rtItems(v: RtVal): RtVal =
  case v.kind
  of rtkVector:
    for k in 0 ..< v.vec.vlen: yield v.vec.store.items[k]
  of rtkSeq:
    for k in v.sq.off ..< v.sq.stop: yield v.sq.store.items[k]
  of rtkList:
    var cur = v
    while cur.kind == rtkList and rtListCount(cur) > 0:
      yield cur.lst.head
      cur = cur.lst.tail
    if cur.kind == rtkSeq:
      for k in cur.sq.off ..< cur.sq.stop: yield cur.sq.store.items[k]
  else: discard

proc rtSeqToArray(v: RtVal): seq[RtVal] =
  for x in rtItems(v): result.add x

# ---------------------------------------------------------------- equality

proc rtIsSequential(v: RtVal): bool {.inline.} = v.kind in {rtkList, rtkVector, rtkSeq}

# Numbers.equal compares only within one category: integers, ratios, doubles.
proc rtCategory(v: RtVal): int =
  case v.kind
  of rtkInt, rtkBig: 0
  of rtkRatio: 1
  else: 2

proc rtEqB*(a, b: RtVal, pos: RtPos): bool =
  if a.kind == rtkInt and b.kind == rtkInt: return a.i == b.i
  # Identity first, as Util.equiv does: a NaN held in one place equals itself.
  if a == b: return true
  case a.kind
  of rtkInt, rtkBig, rtkRatio, rtkFloat:
    if b.kind notin {rtkInt, rtkBig, rtkRatio, rtkFloat}: return false
    # Same category (integer, ratio, floating) and equal value.
    if rtCategory(a) != rtCategory(b): return false
    rtCompareNum(a, b, pos) == 0
  of rtkUnbound, rtkNil, rtkBool: a == b
  of rtkString, rtkKeyword, rtkSymbol: b.kind == a.kind and a.str.s == b.str.s
  of rtkChar: b.kind == rtkChar and a.c == b.c
  of rtkFn: a == b
  of rtkList, rtkVector, rtkSeq:
    if not rtIsSequential(b): return false
    if rtCountOf(a, pos) != rtCountOf(b, pos): return false
    let xs = rtSeqToArray(a)
    var k = 0
    for y in rtItems(b):
      if not rtEqB(xs[k], y, pos): return false
      inc k
    true

proc rtEq*(a, b: RtVal, pos: RtPos): RtVal = rtBool(rtEqB(a, b, pos))
proc rtNotEq*(a, b: RtVal, pos: RtPos): RtVal = rtBool(not rtEqB(a, b, pos))

# ---- Primitive paths --------------------------------------------------------
# Clojure's compiler calls the primitive overloads of Numbers when an operand
# has a primitive static type (a number literal, a let local bound to one,
# what such an overload returns). The emitter knows those types and calls
# these where the result differs from the boxed path's; the operand it
# knows as a double is always an rtkFloat, a long always an rtkInt.

# Number.doubleValue() of an operand that Clojure holds as an Object.
proc rtDoubleValue(v: RtVal, pos: RtPos): float64 {.inline.} =
  case v.kind
  of rtkFloat: v.f
  of rtkInt, rtkBig, rtkRatio: rtToFloat(v)
  else: rtNotNumber(v, pos)

# divide(double, Object) and the like: a zero divisor is an infinity or NaN.
proc rtDivD*(a, b: RtVal, pos: RtPos): RtVal =
  rtFloat(rtDoubleValue(a, pos) / rtDoubleValue(b, pos))

# minus with a double operand subtracts: -0.0 minus 0 stays -0.0.
proc rtSubD*(a, b: RtVal, pos: RtPos): RtVal =
  rtFloat(rtDoubleValue(a, pos) - rtDoubleValue(b, pos))

# minus(long, long) checks the difference itself: (- -1 Long/MIN_VALUE) fits.
proc rtSubL*(a, b: RtVal, pos: RtPos): RtVal =
  var r: int64
  if rtOvfSub(a.i, b.i, r): rtOverflow(pos)
  rtInt(r)

# Math.max and Math.min on two doubles: a NaN wins, 0.0 is above -0.0.
proc rtMaxD*(a, b: RtVal, pos: RtPos): RtVal =
  let x = rtDoubleValue(a, pos)
  let y = rtDoubleValue(b, pos)
  if x != x: return a
  if y != y: return b
  if x == 0.0 and y == 0.0: return (if cast[int64](x) < 0: b else: a)
  if x >= y: a else: b

proc rtMinD*(a, b: RtVal, pos: RtPos): RtVal =
  let x = rtDoubleValue(a, pos)
  let y = rtDoubleValue(b, pos)
  if x != x: return a
  if y != y: return b
  if x == 0.0 and y == 0.0: return (if cast[int64](y) < 0: b else: a)
  if x <= y: a else: b

# A primitive double local is boxed afresh wherever Clojure passes it as an
# Object, so one NaN local is never identical to itself; any other double
# behaves the same shared.
proc rtBoxD*(v: RtVal): RtVal {.inline.} =
  if v.f != v.f: rtFloat(v.f) else: v

# equiv(double, double) is ==: a NaN never equals itself.
proc rtEqDB*(a, b: RtVal, pos: RtPos): bool = rtDoubleValue(a, pos) == rtDoubleValue(b, pos)
proc rtEqD*(a, b: RtVal, pos: RtPos): RtVal = rtBool(rtEqDB(a, b, pos))

# ---------------------------------------------------------------- printing

# Java's Double.toString layout over the shortest round-trip digits.
proc rtAddFloat(buf: var string, f: float64, forStr: bool) =
  if f != f:
    buf.add(if forStr: "NaN" else: "##NaN")
    return
  if f == Inf:
    buf.add(if forStr: "Infinity" else: "##Inf")
    return
  if f == NegInf:
    buf.add(if forStr: "-Infinity" else: "##-Inf")
    return
  var raw = ""
  raw.addFloatRoundtrip(f)
  # Split the writer's text into a digit string D and exponent e with
  # value = 0.D * 10^e.
  var digits = ""
  var pointAt = -1
  var exp = 0
  var k = 0
  var neg = false
  if raw.len > 0 and raw[0] == '-':
    neg = true
    k = 1
  while k < raw.len:
    let ch = raw[k]
    if ch in {'0'..'9'}: digits.add ch
    elif ch == '.': pointAt = digits.len
    elif ch == 'e' or ch == 'E':
      var j = k + 1
      var eneg = false
      if j < raw.len and (raw[j] == '+' or raw[j] == '-'):
        eneg = raw[j] == '-'
        inc j
      var e = 0
      while j < raw.len:
        e = e * 10 + (ord(raw[j]) - ord('0'))
        inc j
      exp = (if eneg: -e else: e)
      break
    inc k
  if pointAt < 0: pointAt = digits.len
  var lead = 0
  while lead < digits.len - 1 and digits[lead] == '0': inc lead
  var e10 = pointAt + exp - lead          # value = 0.D * 10^e10
  digits = digits[lead .. ^1]
  while digits.len > 1 and digits[^1] == '0': digits.setLen(digits.len - 1)
  if neg: buf.add '-'
  if digits == "0":
    buf.add "0.0"
    return
  if e10 >= -2 and e10 <= 7:
    # 10^-3 <= |f| < 10^7: plain decimal.
    if e10 <= 0:
      buf.add "0."
      for _ in 0 ..< -e10: buf.add '0'
      buf.add digits
    elif digits.len <= e10:
      buf.add digits
      for _ in digits.len ..< e10: buf.add '0'
      buf.add ".0"
    else:
      buf.add digits[0 ..< e10]
      buf.add '.'
      buf.add digits[e10 .. ^1]
  else:
    buf.add digits[0]
    buf.add '.'
    buf.add(if digits.len > 1: digits[1 .. ^1] else: "0")
    buf.add 'E'
    buf.add $(e10 - 1)

proc rtAddEscaped(buf: var string, s: string) =
  buf.add '"'
  for ch in s:
    case ch
    of '"': buf.add "\\\""
    of '\\': buf.add "\\\\"
    of '\n': buf.add "\\n"
    of '\t': buf.add "\\t"
    of '\r': buf.add "\\r"
    of '\f': buf.add "\\f"
    of '\b': buf.add "\\b"
    else: buf.add ch
  buf.add '"'

proc rtAddCharName(buf: var string, c: int32) =
  case c
  of 10: buf.add "\\newline"
  of 32: buf.add "\\space"
  of 9: buf.add "\\tab"
  of 8: buf.add "\\backspace"
  of 12: buf.add "\\formfeed"
  of 13: buf.add "\\return"
  else:
    buf.add '\\'
    rtAddUtf8(buf, c)

# The JVM class name Clojure gives a function: namespace$name, with the
# characters a class name cannot hold munged as Clojure munges them. (The
# hash after it is the JVM's; there is none to copy, so it is 0.)
proc rtFnClass(name: string): string =
  var slashSeen = false
  for k, ch in name:
    case ch
    of '/':
      result.add(if k > 0 and not slashSeen: "$" else: "_SLASH_")
      slashSeen = true
    of '-': result.add '_'
    of '+': result.add "_PLUS_"
    of '*': result.add "_STAR_"
    of '?': result.add "_QMARK_"
    of '!': result.add "_BANG_"
    of '=': result.add "_EQ_"
    of '<': result.add "_LT_"
    of '>': result.add "_GT_"
    of '\'': result.add "_SINGLEQUOTE_"
    else: result.add ch

# readably: as pr (strings quoted, characters named); otherwise as print.
proc rtWrite(buf: var string, v: RtVal, readably: bool) =
  case v.kind
  of rtkNil, rtkUnbound: buf.add "nil"
  of rtkBool: buf.add(if v.b: "true" else: "false")
  of rtkInt: buf.addInt(v.i)
  of rtkBig:
    buf.add rtbToString(v.big.val)
    buf.add 'N'
  of rtkRatio:
    buf.add rtbToString(v.rat.num)
    buf.add '/'
    buf.add rtbToString(v.rat.den)
  of rtkFloat: rtAddFloat(buf, v.f, false)
  of rtkString:
    if readably: rtAddEscaped(buf, v.str.s) else: buf.add v.str.s
  of rtkKeyword:
    buf.add ':'
    buf.add v.str.s
  of rtkSymbol: buf.add v.str.s
  of rtkChar:
    if readably: rtAddCharName(buf, v.c) else: rtAddUtf8(buf, v.c)
  of rtkList, rtkSeq, rtkVector:
    buf.add(if v.kind == rtkVector: '[' else: '(')
    var first = true
    for x in rtItems(v):
      if not first: buf.add ' '
      first = false
      rtWrite(buf, x, readably)
    buf.add(if v.kind == rtkVector: ']' else: ')')
  of rtkFn:
    let cls = rtFnClass(v.fn.name)
    buf.add "#object["
    buf.add cls
    buf.add(if readably: " 0x0 \"" else: " 0x0 ")
    buf.add cls
    buf.add(if readably: "@0\"]" else: "@0]")

proc rtPrStr*(v: RtVal): string = rtWrite(result, v, true)
proc rtPrintStr*(v: RtVal): string = rtWrite(result, v, false)

# `str` of one value: nil is empty, a bigint loses its N, a double is
# Double.toString, a collection prints readably.
proc rtAddStr(buf: var string, v: RtVal) =
  case v.kind
  of rtkNil: discard
  of rtkBig: buf.add rtbToString(v.big.val)
  of rtkFloat: rtAddFloat(buf, v.f, true)
  of rtkString: buf.add v.str.s
  of rtkChar: rtAddUtf8(buf, v.c)
  of rtkFn: buf.add(rtFnClass(v.fn.name) & "@0")
  else: rtWrite(buf, v, true)

proc rtToStr*(v: RtVal): string = rtAddStr(result, v)

proc rtStrOf*(a: RtVal, pos: RtPos): RtVal = rtStr(rtToStr(a))
proc rtStrOf*(a, b: RtVal, pos: RtPos): RtVal =
  var buf = newStringOfCap(80)
  rtAddStr(buf, a)
  rtAddStr(buf, b)
  rtStr(buf)
proc rtStrOf*(args: openArray[RtVal], pos: RtPos): RtVal =
  var buf = newStringOfCap(80)
  for a in args: rtAddStr(buf, a)
  rtStr(buf)

# One line buffer for print and println, reused: a fresh string per call
# costs more than the printing. Printing calls no user code, so it is never
# entered twice at once.
var rtLine = newStringOfCap(256)

proc rtPrintArgs(args: openArray[RtVal], newline: bool) =
  rtLine.setLen(0)
  for k, a in args:
    if k > 0: rtLine.add ' '
    rtWrite(rtLine, a, false)
  if newline: rtLine.add '\n'
  if rtLine.len > 0: discard stdout.writeBuffer(addr rtLine[0], rtLine.len)

proc rtPrint*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtPrintArgs(args, false)
  rtNil

proc rtPrintln*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtPrintArgs(args, true)
  rtNil

proc rtPrint*(a: RtVal, pos: RtPos): RtVal = rtPrint([a], pos)
proc rtPrint*(a, b: RtVal, pos: RtPos): RtVal = rtPrint([a, b], pos)
proc rtPrintln*(a: RtVal, pos: RtPos): RtVal = rtPrintln([a], pos)
proc rtPrintln*(a, b: RtVal, pos: RtPos): RtVal = rtPrintln([a, b], pos)

# ---------------------------------------------------------------- functions

proc rtArityError*(given: int, name: string, pos: RtPos) {.noreturn.} =
  rtThrow("ArityException", "Wrong number of args (" & $given & ") passed to: " & name, pos)

proc rtUnbound*(name: string, pos: RtPos) {.noreturn.} =
  let full = (if '/' in name: name else: "user/" & name)
  rtThrow("IllegalStateException", "Attempting to call unbound fn: #'" & full, pos)

proc rtCall*(f: RtVal, args: openArray[RtVal], pos: RtPos): RtVal =
  case f.kind
  of rtkFn:
    let fn = f.fn
    if fn.arity >= 0 and args.len != fn.arity: rtArityError(args.len, fn.name, pos)
    if not fn.builtin: return fn.impl(args)
    # A builtin called as a value raises without a position: give it this
    # call's.
    try:
      result = fn.impl(args)
    except RtError as e:
      if e.pos == 0: e.pos = pos
      raise
  of rtkVector:
    if args.len != 1: rtArityError(args.len, "clojure.lang.PersistentVector", pos)
    # A vector takes only an integer key, cut to an int as intValue does.
    let key = args[0]
    if key.kind notin {rtkInt, rtkBig}: rtThrow("IllegalArgumentException", "Key must be integer", pos)
    let k = int64(cast[int32](uint32(cast[uint64](if key.kind == rtkInt: key.i else: rtbLow64(key.big.val)) and 0xFFFF_FFFF'u64)))
    if k < 0 or k >= f.vec.vlen: rtIndexError(k, f.vec.vlen, pos)
    result = f.vec.store.items[k]
  of rtkKeyword:
    # There are no maps, so a keyword finds nothing.
    if args.len == 1: result = rtNil
    elif args.len == 2: result = args[1]
    else: rtArityError(args.len, "clojure.lang.Keyword", pos)
  else:
    rtCastError(f, "clojure.lang.IFn", pos)

# ---------------------------------------------------------------- variadic entries

proc rtNeedArgs(args: openArray[RtVal], lo, hi: int, name: string, pos: RtPos) {.inline.} =
  if args.len < lo or (hi >= 0 and args.len > hi): rtArityError(args.len, "clojure.core/" & name, pos)

# One argument: Clojure only casts it to Number, so nil passes.
proc rtCastNumber(a: RtVal, pos: RtPos): RtVal =
  if a.kind notin {rtkNil, rtkInt, rtkBig, rtkRatio, rtkFloat}:
    rtThrow("ClassCastException", "Cannot cast " & rtClassName(a) & " to java.lang.Number", pos)
  a

# Folds args (at least one) from the left through the two-argument op.
template rtFoldLeft(args, op: untyped, pos: RtPos): RtVal =
  var acc = args[0]
  for k in 1 .. args.high: acc = op(acc, args[k], pos)
  acc

proc rtAdd*(a: RtVal, pos: RtPos): RtVal = rtCastNumber(a, pos)

# With two or more arguments Clojure adds them pairwise, never casting the
# first alone.
proc rtAdd*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtInt(0)
  if args.len == 1: return rtAdd(args[0], pos)
  rtFoldLeft(args, rtAdd, pos)

proc rtMul*(a: RtVal, pos: RtPos): RtVal = rtCastNumber(a, pos)

proc rtMul*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtInt(1)
  if args.len == 1: return rtMul(args[0], pos)
  rtFoldLeft(args, rtMul, pos)

proc rtSub*(a: RtVal, pos: RtPos): RtVal = rtNegate(a, pos)

proc rtSub*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "-", pos)
  if args.len == 1: return rtNegate(args[0], pos)
  rtFoldLeft(args, rtSub, pos)

proc rtDiv*(a: RtVal, pos: RtPos): RtVal = rtDiv(rtInt(1), a, pos)

proc rtDiv*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "/", pos)
  if args.len == 1: return rtDiv(args[0], pos)
  rtFoldLeft(args, rtDiv, pos)

proc rtEq*(a: RtVal, pos: RtPos): RtVal = rtTrue
proc rtNotEq*(a: RtVal, pos: RtPos): RtVal = rtFalse

proc rtEq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "=", pos)
  for k in 1 .. args.high:
    if not rtEqB(args[k - 1], args[k], pos): return rtFalse
  rtTrue

proc rtNotEq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "not=", pos)
  rtNot(rtEq(args, pos), pos)

# Chained comparisons stop at the first pair that fails, as Clojure's do.
template rtChain(name, op: untyped, cname: string) =
  proc name*(a: RtVal, pos: RtPos): RtVal = rtTrue
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 1, -1, cname, pos)
    for k in 1 .. args.high:
      if not op(args[k - 1], args[k], pos): return rtFalse
    rtTrue

rtChain(rtLt, rtLtB, "<")
rtChain(rtGt, rtGtB, ">")
rtChain(rtLe, rtLeB, "<=")
rtChain(rtGe, rtGeB, ">=")

proc rtMax*(a: RtVal, pos: RtPos): RtVal = a
proc rtMin*(a: RtVal, pos: RtPos): RtVal = a

proc rtMax*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "max", pos)
  rtFoldLeft(args, rtMax, pos)

proc rtMin*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, -1, "min", pos)
  rtFoldLeft(args, rtMin, pos)

proc rtConj*(a: RtVal, pos: RtPos): RtVal = a

proc rtConj*(args: openArray[RtVal], pos: RtPos): RtVal =
  if args.len == 0: return rtMakeVector([])
  rtFoldLeft(args, rtConj, pos)

template rtFixed1(name: untyped, cname: string) =
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 1, 1, cname, pos)
    name(args[0], pos)

template rtFixed2(name: untyped, cname: string) =
  proc name*(args: openArray[RtVal], pos: RtPos): RtVal =
    rtNeedArgs(args, 2, 2, cname, pos)
    name(args[0], args[1], pos)

rtFixed1(rtNot, "not")
rtFixed1(rtInc, "inc")
rtFixed1(rtDec, "dec")
rtFixed1(rtAbs, "abs")
rtFixed1(rtIsZero, "zero?")
rtFixed1(rtIsPos, "pos?")
rtFixed1(rtIsNeg, "neg?")
rtFixed1(rtIsEven, "even?")
rtFixed1(rtIsOdd, "odd?")
rtFixed1(rtCount, "count")
rtFixed1(rtFirst, "first")
rtFixed1(rtRest, "rest")
rtFixed1(rtIsEmpty, "empty?")
rtFixed1(rtIsNil, "nil?")
rtFixed2(rtMod, "mod")
rtFixed2(rtRem, "rem")
rtFixed2(rtQuot, "quot")

proc rtNth*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 3, "nth", pos)
  if args.len == 2: rtNth(args[0], args[1], pos) else: rtNth(args[0], args[1], args[2], pos)

# ---------------------------------------------------------------- builtins as values

proc rtBuiltinFn(name: string, impl: proc (args: openArray[RtVal], pos: RtPos): RtVal {.nimcall.}): RtVal =
  let f = proc (args: openArray[RtVal]): RtVal = impl(args, 0)
  RtVal(kind: rtkFn, fn: RtFnData(name: "clojure.core/" & name, arity: -1, builtin: true, impl: f))

const rtBuiltinNames = ["+", "-", "*", "/", "=", "<", ">", "<=", ">=", "not=", "not", "inc", "dec", "mod", "rem", "quot", "max", "min", "abs", "zero?", "pos?", "neg?", "even?", "odd?", "str", "print", "println", "count", "first", "rest", "nth", "conj", "list", "vector", "empty?", "nil?"]

proc rtMakeBuiltin(name: string): RtVal =
  case name
  of "+": rtBuiltinFn(name, rtAdd)
  of "-": rtBuiltinFn(name, rtSub)
  of "*": rtBuiltinFn(name, rtMul)
  of "/": rtBuiltinFn(name, rtDiv)
  of "=": rtBuiltinFn(name, rtEq)
  of "<": rtBuiltinFn(name, rtLt)
  of ">": rtBuiltinFn(name, rtGt)
  of "<=": rtBuiltinFn(name, rtLe)
  of ">=": rtBuiltinFn(name, rtGe)
  of "not=": rtBuiltinFn(name, rtNotEq)
  of "not": rtBuiltinFn(name, rtNot)
  of "inc": rtBuiltinFn(name, rtInc)
  of "dec": rtBuiltinFn(name, rtDec)
  of "mod": rtBuiltinFn(name, rtMod)
  of "rem": rtBuiltinFn(name, rtRem)
  of "quot": rtBuiltinFn(name, rtQuot)
  of "max": rtBuiltinFn(name, rtMax)
  of "min": rtBuiltinFn(name, rtMin)
  of "abs": rtBuiltinFn(name, rtAbs)
  of "zero?": rtBuiltinFn(name, rtIsZero)
  of "pos?": rtBuiltinFn(name, rtIsPos)
  of "neg?": rtBuiltinFn(name, rtIsNeg)
  of "even?": rtBuiltinFn(name, rtIsEven)
  of "odd?": rtBuiltinFn(name, rtIsOdd)
  of "str": rtBuiltinFn(name, rtStrOf)
  of "print": rtBuiltinFn(name, rtPrint)
  of "println": rtBuiltinFn(name, rtPrintln)
  of "count": rtBuiltinFn(name, rtCount)
  of "first": rtBuiltinFn(name, rtFirst)
  of "rest": rtBuiltinFn(name, rtRest)
  of "nth": rtBuiltinFn(name, rtNth)
  of "conj": rtBuiltinFn(name, rtConj)
  of "list": rtBuiltinFn(name, rtList)
  of "vector": rtBuiltinFn(name, rtVector)
  of "empty?": rtBuiltinFn(name, rtIsEmpty)
  of "nil?": rtBuiltinFn(name, rtIsNil)
  else: RtVal()

proc rtMakeBuiltins(): seq[RtVal] =
  for name in rtBuiltinNames: result.add rtMakeBuiltin(name)

# Each builtin is one value, made once, as each is one var's value in
# Clojure: (= inc inc) is true, and naming one in a loop allocates nothing.
let rtBuiltinValues = rtMakeBuiltins()

proc rtBuiltin*(name: string): RtVal =
  for k, known in rtBuiltinNames:
    if known == name: return rtBuiltinValues[k]
  rtThrow("IllegalArgumentException", "Unable to resolve symbol: " & name, 0)

# ---------------------------------------------------------------- the program

# The report of an error that ends the program, as stderr gets it.
proc rtReportText(sourcePath, cls, msg: string, pos: RtPos): string =
  result = sourcePath
  if pos > 0:
    result.add ':'
    result.add $(pos div 65536)
    result.add ':'
    result.add $(pos mod 65536)
  result.add ": error: "
  result.add msg
  result.add "\nError: unhandled exception: "
  result.add msg
  result.add " ["
  result.add cls
  result.add "]\n"

proc rtReport(sourcePath, cls, msg: string, pos: RtPos) =
  flushFile(stdout)
  stderr.write rtReportText(sourcePath, cls, msg, pos)
  flushFile(stderr)

# Deep recursion ends in SIGSEGV on a full stack. A handler on a stack of
# its own still flushes what the program printed and reports the overflow
# as Clojure's StackOverflowError, with status 1; a fault anywhere else (far
# from the stack) is reported as the illegal access it is. The handler can
# only reach its texts through globals, set once before the program starts.
type
  RtSigInfo {.importc: "siginfo_t", header: "<signal.h>".} = object
    si_addr: pointer
  RtSigStack {.importc: "stack_t", header: "<signal.h>".} = object
    ss_sp: pointer
    ss_flags: cint
    ss_size: csize_t
  RtSigSet {.importc: "sigset_t", header: "<signal.h>".} = object
  RtSigAction {.importc: "struct sigaction", header: "<signal.h>".} = object
    sa_sigaction: proc (sig: cint, info: ptr RtSigInfo, context: pointer) {.noconv.}
    sa_mask: RtSigSet
    sa_flags: cint

proc rtSigaltstack(ss, old: ptr RtSigStack): cint {.importc: "sigaltstack", header: "<signal.h>".}
proc rtSigaction(sig: cint, act, old: ptr RtSigAction): cint {.importc: "sigaction", header: "<signal.h>".}
proc rtSigemptyset(mask: ptr RtSigSet): cint {.importc: "sigemptyset", header: "<signal.h>".}
proc rtWriteFd(fd: cint, buf: pointer, n: csize_t): int {.importc: "write", header: "<unistd.h>".}
proc rtIsatty(fd: cint): cint {.importc: "isatty", header: "<unistd.h>".}
proc rtExitNow(status: cint) {.importc: "_exit", header: "<unistd.h>", noreturn.}
proc rtCFlush(f: File): cint {.importc: "fflush", header: "<stdio.h>".}
var rtSigSegvConst {.importc: "SIGSEGV", header: "<signal.h>".}: cint
var rtSaOnStack {.importc: "SA_ONSTACK", header: "<signal.h>".}: cint
var rtSaSigInfo {.importc: "SA_SIGINFO", header: "<signal.h>".}: cint

var rtOverflowText, rtAccessText: string
var rtStackTop: uint

proc rtOnSegv(sig: cint, info: ptr RtSigInfo, context: pointer) {.noconv.} =
  discard rtCFlush(stdout)
  # A stack grows down from near rtStackTop; 256 MiB covers any stack limit
  # in use, and a nil access lands near address 0.
  let at = cast[uint](info.si_addr)
  let onStack = at < rtStackTop and at + (1'u shl 28) > rtStackTop
  let text = (if onStack: addr rtOverflowText else: addr rtAccessText)
  discard rtWriteFd(2, addr text[][0], csize_t(text[].len))
  rtExitNow(1)

proc rtCatchStackOverflow(sourcePath: string, stackTop: uint) =
  rtOverflowText = rtReportText(sourcePath, "StackOverflowError", "stack overflow", 0)
  rtAccessText = rtReportText(sourcePath, "SIGSEGV", "illegal storage access", 0)
  rtStackTop = stackTop
  const altSize = 1 shl 16
  var alt = RtSigStack(ss_sp: allocShared0(altSize), ss_flags: 0, ss_size: csize_t(altSize))
  discard rtSigaltstack(addr alt, nil)
  var act: RtSigAction
  discard rtSigemptyset(addr act.sa_mask)
  act.sa_sigaction = rtOnSegv
  act.sa_flags = rtSaOnStack or rtSaSigInfo
  discard rtSigaction(rtSigSegvConst, addr act, nil)

proc rtSetvbuf(f: File, buf: pointer, mode: cint, size: csize_t): cint {.importc: "setvbuf", header: "<stdio.h>".}
var rtFullyBuffered {.importc: "_IOFBF", header: "<stdio.h>".}: cint

proc rtRunProgram*(sourcePath: string, body: proc ()) =
  var here = 0
  rtCatchStackOverflow(sourcePath, cast[uint](addr here))
  # Output goes out in large blocks (flushed at the end and before an
  # error); a terminal still sees each line as it is printed.
  # (glibc takes the size only with a buffer given.)
  if rtIsatty(1) == 0: discard rtSetvbuf(stdout, allocShared(1 shl 16), rtFullyBuffered, csize_t(1 shl 16))
  try:
    body()
  except RtError as e:
    rtReport(sourcePath, e.cls, e.msg, e.pos)
    quit(1)
  except CatchableError as e:
    rtReport(sourcePath, $e.name, e.msg, 0)
    quit(1)
  except Defect as e:
    rtReport(sourcePath, $e.name, e.msg, 0)
    quit(1)
  flushFile(stdout)
  quit(0)
