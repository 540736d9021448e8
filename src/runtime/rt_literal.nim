# Part of pellux_runtime.nim (joined to it by `include`): large constants,
# built from a description.
#
# A large constant of the program (a vector of thousands of numbers) comes
# as one string that describes it: nim and the C compiler take a string in
# time linear in its length, where the same values as the arguments of one
# call took them minutes. In the description, written by the emitter:
#   "n", "t", "f"      nil, true, false
#   "i" N ";"          an integer in decimal; "c" N ";" a character's code
#   "d" HHHH...        a double as its 64 bits, 16 lowercase hex digits
#   TAG LEN ":" BYTES  "s" a string, "k" a keyword's name, "y" a symbol's
#                      name, "B" a big integer's and "D" a big decimal's
#                      text, "r" a ratio's numerator then "r" its denominator
#   TAG COUNT ":" ...  "l" a list, "v" a vector, "h" a set, "m" a map (its
#                      keys and values in turn), then the elements

proc rtReadCount(data: string, at: var int): int =
  while data[at] != ':':
    result = result * 10 + (ord(data[at]) - ord('0'))
    inc at
  inc at

proc rtReadText(data: string, at: var int): string =
  let n = rtReadCount(data, at)
  result = data[at ..< at + n]
  at += n

proc rtReadLiteral(data: string, at: var int): RtVal =
  let tag = data[at]
  inc at
  case tag
  of 'n': result = rtNil
  of 't': result = rtTrue
  of 'f': result = rtFalse
  of 'i', 'c':
    let negative = data[at] == '-'
    if negative: inc at
    var magnitude = 0'u64
    while data[at] != ';':
      magnitude = magnitude * 10 + uint64(ord(data[at]) - ord('0'))
      inc at
    inc at
    let value = cast[int64](if negative: 0'u64 - magnitude else: magnitude)
    result = (if tag == 'i': rtInt(value) else: rtChar(int(value)))
  of 'd':
    var bits = 0'u64
    for k in 0 ..< 16:
      let c = data[at + k]
      bits = (bits shl 4) or uint64(if c <= '9': ord(c) - ord('0') else: ord(c) - ord('a') + 10)
    at += 16
    result = rtFloat(cast[float64](bits))
  of 's': result = rtStr(rtReadText(data, at))
  of 'k': result = rtKeyword(rtReadText(data, at))
  of 'y': result = rtSymbol(rtReadText(data, at))
  of 'B': result = rtBigInt(rtReadText(data, at))
  of 'D': result = rtBigDec(rtReadText(data, at))
  of 'r':
    let num = rtReadText(data, at)
    inc at
    result = rtRatioLit(num, rtReadText(data, at))
  else:
    let n = rtReadCount(data, at)
    var items = newSeq[RtVal](n)
    for k in 0 ..< n: items[k] = rtReadLiteral(data, at)
    case tag
    of 'l': result = rtMakeList(items)
    of 'v': result = rtMakeVector(items)
    of 'h': result = rtMakeSet(items)
    else: result = rtMakeMap(items)

proc rtLiteral*(data: string): RtVal =
  var at = 0
  rtReadLiteral(data, at)
