# Part of pellux_runtime.nim (joined to it by `include`): big integers in
# sign and magnitude, with Java's BigInteger results where they differ.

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


proc rtbMulSmallAdd(m: var seq[uint32], factor, addend: uint32) =
  var carry = uint64(addend)
  for k in 0 ..< m.len:
    let t = uint64(m[k]) * uint64(factor) + carry
    m[k] = uint32(t and 0xFFFF_FFFF'u64)
    carry = t shr 32
  if carry != 0: m.add uint32(carry)

# Decimal digits with an optional sign, nine at a time.
proc rtbFromDigits(digits: string): RtBig =
  var k = 0
  var neg = false
  if k < digits.len and (digits[k] == '-' or digits[k] == '+'):
    neg = digits[k] == '-'
    inc k
  while k < digits.len:
    var chunk = 0'u32
    var scale = 1'u32
    var n = 0
    while k < digits.len and n < 9:
      chunk = chunk * 10 + uint32(ord(digits[k]) - ord('0'))
      scale *= 10
      inc k
      inc n
    rtbMulSmallAdd(result.mag, scale, chunk)
  rtbNorm(result.mag)
  result.neg = neg and result.mag.len > 0

proc rtbPow10(n: int): RtBig =
  result.mag = @[1'u32]
  for _ in 0 ..< n: rtbMulSmallAdd(result.mag, 10, 0)

# BigInteger.hashCode: the big-endian int magnitude folded by 31, signed.
proc rtbJavaHash(a: RtBig): uint32 =
  var h = 0'u32
  for k in countdown(a.mag.high, 0): h = h * 31 + a.mag[k]
  if a.neg: 0'u32 - h else: h
