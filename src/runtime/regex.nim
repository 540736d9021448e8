## Regular expressions with the syntax and the meaning of java.util.regex,
## over the UTF-8 text of the runtime's strings (positions are byte offsets;
## a character is a code point).
##
## Java's engine is a backtracking matcher, and programs lean on its
## leftmost-first choices, its captures in loops and its anchors' view of
## line terminators; this one backtracks the same way. A pattern compiles to
## a small program run with an explicit stack of choice points, so that a
## long input never deepens the native stack: only lookaround and atomic
## groups recurse, as deep as they nest in the pattern.

# Needs host_errors and chars (included before it).

type
  RtRxFlag = enum
    rfCaseless, rfUnixLines, rfMultiline, rfDotAll, rfUnicodeCase,
    rfComments, rfUnicodeClass

  RtRxFlags = set[RtRxFlag]

  # How a single character compares under case folding.
  RtRxFold = enum rxfNone, rxfAscii, rxfUnicode

  RtRxProp = enum
    rpDigit, rpSpace, rpWord, rpHSpace, rpVSpace,
    rpPosixLower, rpPosixUpper, rpAscii, rpAlpha, rpAlnum, rpPunct, rpGraph,
    rpPrint, rpBlank, rpCntrl, rpXDigit,
    rpLower, rpUpper, rpTitle, rpWhitespace, rpLetter, rpDecimal,
    rpLetterOrDigit, rpAlphabetic, rpIdeographic, rpSpaceChar, rpIsoControl,
    rpAll, rpUnicodeWord, rpUnicodePunct, rpUnicodeHexDigit

  RtRxSetKind = enum rskRange, rskCats, rskProp, rskUnion, rskInter, rskNot

  RtRxSet = ref object
    case kind: RtRxSetKind
    of rskRange:
      lo, hi: int32
      fold: RtRxFold
    of rskCats: cats: uint32            # one bit per Character/getType value
    of rskProp:
      prop: RtRxProp
      caseless: bool                    # case properties then take any cased letter
    of rskUnion, rskInter: items: seq[RtRxSet]
    of rskNot: inner: RtRxSet

  RtRxTestKind = enum rtkOne, rtkTwo, rtkFoldU, rtkDot, rtkSet

  # A test of one character: the verdict for ASCII is worked out once.
  RtRxTest = object
    kind: RtRxTestKind
    a, b: int32                         # the character(s); for rtkFoldU the folded one
    dotFlags: RtRxFlags
    cls: RtRxSet
    ascii: set[char]

  RtRxAssert = enum
    raBegin, raCaret, raCaretUnix, raDollar, raDollarMulti, raUnixDollar,
    raUnixDollarMulti, raEnd, raWordBound, raNotWordBound, raLastMatch

  RtRxLook = enum rlAtomic, rlAhead, rlNotAhead, rlBehind, rlNotBehind

  RtRxMode = enum rmGreedy, rmLazy, rmPossessive

  RtRxNodeKind = enum
    rnEmpty, rnTest, rnSeq, rnAlt, rnGroup, rnRepeat, rnBackref, rnAssert,
    rnLook, rnLineBreak

  RtRxNode = ref object
    kind: RtRxNodeKind
    kids: seq[RtRxNode]
    test: int
    group: int
    fold: RtRxFold
    lo, hi: int                         # repetition bounds; hi < 0: none
    mode: RtRxMode
    assertion: RtRxAssert
    look: RtRxLook

  RtRxOp = enum
    roTest, roStar, roSplit, roJmp, roSave, roAssert, roBackref, roMark,
    roLoopBack, roRepInit, roRepCheck, roRepInc, roSub, roSucceed, roMatch

  RtRxInst = object
    op: RtRxOp
    a, b, c, d, e: int32

  RtRegex* = ref object
    source*: string
    groupCount*: int                    # capturing groups, not counting the whole match
    names*: seq[(string, int)]
    prog: seq[RtRxInst]
    tests: seq[RtRxTest]
    regCount: int
    firstBytes: set[char]               # a match can only start at one of these
    anyFirst: bool                      # ... unless this is set
    anchored: bool                      # a match can only start at 0

  RtRxParser = object
    src: string
    cps: seq[int32]
    i: int
    flags: RtRxFlags
    groupCount: int
    names: seq[(string, int)]
    tests: seq[RtRxTest]

const rtRxUnbounded = -1

# ---------------------------------------------------------------- errors

proc rtRxError(p: RtRxParser, desc: string, index: int) {.noreturn.} =
  var msg = desc
  if index >= 0: msg.add " near index " & $index
  msg.add "\n"
  msg.add p.src
  if index >= 0 and index < p.cps.len:
    msg.add "\n"
    for _ in 0 ..< index: msg.add ' '
    msg.add '^'
  rtHostThrow("PatternSyntaxException", msg)

# ---------------------------------------------------------------- character tests

proc rtAsciiLower(c: int32): int32 {.inline.} =
  if c >= int32('A') and c <= int32('Z'): c + 32 else: c

proc rtAsciiUpper(c: int32): int32 {.inline.} =
  if c >= int32('a') and c <= int32('z'): c - 32 else: c

proc rtIsAsciiAlpha(c: int32): bool {.inline.} =
  (c >= int32('a') and c <= int32('z')) or (c >= int32('A') and c <= int32('Z'))

proc rtIsAsciiDigit(c: int32): bool {.inline.} = c >= int32('0') and c <= int32('9')

proc rtIsAsciiWord(c: int32): bool {.inline.} =
  rtIsAsciiAlpha(c) or rtIsAsciiDigit(c) or c == int32('_')

proc rtIsPosixPunct(c: int32): bool =
  (c >= 0x21 and c <= 0x2F) or (c >= 0x3A and c <= 0x40) or
    (c >= 0x5B and c <= 0x60) or (c >= 0x7B and c <= 0x7E)

proc rtIsLineTerminator(c: int32): bool {.inline.} =
  c == 0x0A or c == 0x0D or c == 0x85 or c == 0x2028 or c == 0x2029

proc rtPropHolds(p: RtRxProp, c: int32): bool =
  case p
  of rpDigit: rtIsAsciiDigit(c)
  of rpSpace: c == 0x20 or (c >= 0x09 and c <= 0x0D)
  of rpWord: rtIsAsciiWord(c)
  of rpHSpace:
    c == 0x20 or c == 0x09 or c == 0xA0 or c == 0x1680 or c == 0x180E or
      (c >= 0x2000 and c <= 0x200A) or c == 0x202F or c == 0x205F or c == 0x3000
  of rpVSpace: (c >= 0x0A and c <= 0x0D) or c == 0x85 or c == 0x2028 or c == 0x2029
  of rpPosixLower: c >= int32('a') and c <= int32('z')
  of rpPosixUpper: c >= int32('A') and c <= int32('Z')
  of rpAscii: c >= 0 and c < 0x80
  of rpAlpha: rtIsAsciiAlpha(c)
  of rpAlnum: rtIsAsciiAlpha(c) or rtIsAsciiDigit(c)
  of rpPunct: rtIsPosixPunct(c)
  of rpGraph: c >= 0x21 and c <= 0x7E
  of rpPrint: c >= 0x20 and c <= 0x7E
  of rpBlank: c == 0x20 or c == 0x09
  of rpCntrl: (c >= 0 and c < 0x20) or c == 0x7F
  of rpXDigit:
    rtIsAsciiDigit(c) or (c >= int32('a') and c <= int32('f')) or (c >= int32('A') and c <= int32('F'))
  of rpLower: rtCpIsLower(c)
  of rpUpper: rtCpIsUpper(c)
  of rpTitle: rtCpIsTitle(c)
  of rpWhitespace: rtCpIsWhitespace(c)
  of rpLetter: rtCpIsLetter(c)
  of rpDecimal: rtCpIsDigit(c)
  of rpLetterOrDigit: rtCpIsLetterOrDigit(c)
  of rpAlphabetic: rtCpIsAlphabetic(c)
  of rpIdeographic: rtCpIsIdeographic(c)
  of rpSpaceChar: rtCpIsSpaceChar(c)
  of rpIsoControl: rtCpIsISOControl(c)
  of rpAll: true
  of rpUnicodeWord:
    rtCpIsAlphabetic(c) or rtCpType(c) in {6, 8, 9, 23} or c == 0x200C or c == 0x200D
  of rpUnicodePunct: rtCpType(c) in {20, 21, 22, 23, 24, 29, 30}
  of rpUnicodeHexDigit:
    rtCpIsDigit(c) or (c >= int32('a') and c <= int32('f')) or (c >= int32('A') and c <= int32('F')) or
      (c >= 0xFF21 and c <= 0xFF26) or (c >= 0xFF41 and c <= 0xFF46)

proc rtInRange(lo, c, hi: int32): bool {.inline.} = lo <= c and c <= hi

proc rtSetHolds(s: RtRxSet, c: int32): bool =
  case s.kind
  of rskRange:
    if rtInRange(s.lo, c, s.hi): return true
    case s.fold
    of rxfNone: false
    of rxfAscii:
      c < 0x80 and (rtInRange(s.lo, rtAsciiUpper(c), s.hi) or rtInRange(s.lo, rtAsciiLower(c), s.hi))
    of rxfUnicode:
      let up = rtCpToUpper(c)
      rtInRange(s.lo, up, s.hi) or rtInRange(s.lo, rtCpToLower(up), s.hi)
  of rskCats: (s.cats and (1'u32 shl rtCpType(c))) != 0
  of rskProp:
    if s.caseless and s.prop in {rpLower, rpUpper, rpTitle, rpPosixLower, rpPosixUpper}:
      if s.prop in {rpPosixLower, rpPosixUpper}: rtIsAsciiAlpha(c)
      else: rtCpIsUpper(c) or rtCpIsLower(c) or rtCpIsTitle(c)
    else: rtPropHolds(s.prop, c)
  of rskUnion:
    for item in s.items:
      if rtSetHolds(item, c): return true
    false
  of rskInter:
    for item in s.items:
      if not rtSetHolds(item, c): return false
    true
  of rskNot: not rtSetHolds(s.inner, c)

proc rtTestHolds(t: RtRxTest, c: int32): bool =
  case t.kind
  of rtkOne: c == t.a
  of rtkTwo: c == t.a or c == t.b
  of rtkFoldU: c == t.a or rtCpToLower(rtCpToUpper(c)) == t.a
  of rtkDot:
    if rfDotAll in t.dotFlags: true
    elif rfUnixLines in t.dotFlags: c != 0x0A
    else: not rtIsLineTerminator(c)
  of rtkSet: rtSetHolds(t.cls, c)

proc rtFinishTest(t: var RtRxTest) =
  for b in 0 .. 127:
    if rtTestHolds(t, int32(b)): t.ascii.incl char(b)

# The offset after the character at i if the test takes it, else -1.
proc rtTestStep(t: RtRxTest, s: string, i: int): int {.inline.} =
  if i >= s.len: return -1
  let b = s[i]
  if ord(b) < 0x80:
    return (if b in t.ascii: i + 1 else: -1)
  var next = 0
  let c = rtU8At(s, i, next)
  if rtTestHolds(t, c): next else: -1

# ---------------------------------------------------------------- parser: basics

proc atEnd(p: RtRxParser): bool {.inline.} = p.i >= p.cps.len

proc skipComments(p: var RtRxParser) =
  if rfComments notin p.flags: return
  while p.i < p.cps.len:
    let c = p.cps[p.i]
    if c == 0x20 or (c >= 0x09 and c <= 0x0D):
      inc p.i
    elif c == int32('#'):
      while p.i < p.cps.len and not rtIsLineTerminator(p.cps[p.i]): inc p.i
    else: break

proc peek(p: var RtRxParser): int32 =
  p.skipComments()
  if p.i < p.cps.len: p.cps[p.i] else: -1

proc peekRaw(p: RtRxParser, ahead = 0): int32 =
  if p.i + ahead < p.cps.len: p.cps[p.i + ahead] else: -1

proc addTest(p: var RtRxParser, t: sink RtRxTest): RtRxNode =
  var t = t
  rtFinishTest(t)
  p.tests.add t
  RtRxNode(kind: rnTest, test: p.tests.high)

proc foldOf(flags: RtRxFlags): RtRxFold =
  if rfCaseless notin flags: rxfNone
  elif rfUnicodeCase in flags: rxfUnicode
  else: rxfAscii

# A literal character outside a class, as Java's single() makes it.
proc charTest(flags: RtRxFlags, c: int32): RtRxTest =
  case foldOf(flags)
  of rxfNone: RtRxTest(kind: rtkOne, a: c)
  of rxfAscii:
    if rtIsAsciiAlpha(c): RtRxTest(kind: rtkTwo, a: rtAsciiLower(c), b: rtAsciiUpper(c))
    else: RtRxTest(kind: rtkOne, a: c)
  of rxfUnicode:
    if rtIsAsciiAlpha(c): RtRxTest(kind: rtkTwo, a: rtAsciiLower(c), b: rtAsciiUpper(c))
    elif c >= 0x80: RtRxTest(kind: rtkFoldU, a: rtCpToLower(rtCpToUpper(c)))
    else: RtRxTest(kind: rtkOne, a: c)

proc rangeSet(lo, hi: int32, flags: RtRxFlags): RtRxSet =
  RtRxSet(kind: rskRange, lo: lo, hi: hi, fold: foldOf(flags))

proc propSet(prop: RtRxProp, flags: RtRxFlags): RtRxSet =
  RtRxSet(kind: rskProp, prop: prop, caseless: rfCaseless in flags)

proc notSet(s: RtRxSet): RtRxSet = RtRxSet(kind: rskNot, inner: s)

proc catsSet(cats: openArray[int]): RtRxSet =
  var bits = 0'u32
  for c in cats: bits = bits or (1'u32 shl c)
  RtRxSet(kind: rskCats, cats: bits)

# ---------------------------------------------------------------- parser: properties

proc categoryBits(name: string): (bool, seq[int]) =
  case name
  of "Cn": (true, @[0])
  of "Lu": (true, @[1])
  of "Ll": (true, @[2])
  of "Lt": (true, @[3])
  of "Lm": (true, @[4])
  of "Lo": (true, @[5])
  of "Mn": (true, @[6])
  of "Me": (true, @[7])
  of "Mc": (true, @[8])
  of "Nd": (true, @[9])
  of "Nl": (true, @[10])
  of "No": (true, @[11])
  of "Zs": (true, @[12])
  of "Zl": (true, @[13])
  of "Zp": (true, @[14])
  of "Cc": (true, @[15])
  of "Cf": (true, @[16])
  of "Co": (true, @[18])
  of "Cs": (true, @[19])
  of "Pd": (true, @[20])
  of "Ps": (true, @[21])
  of "Pe": (true, @[22])
  of "Pc": (true, @[23])
  of "Po": (true, @[24])
  of "Sm": (true, @[25])
  of "Sc": (true, @[26])
  of "Sk": (true, @[27])
  of "So": (true, @[28])
  of "Pi": (true, @[29])
  of "Pf": (true, @[30])
  of "L": (true, @[1, 2, 3, 4, 5])
  of "LC": (true, @[1, 2, 3])
  of "M": (true, @[6, 7, 8])
  of "N": (true, @[9, 10, 11])
  of "Z": (true, @[12, 13, 14])
  of "C": (true, @[0, 15, 16, 18, 19])
  of "P": (true, @[20, 21, 22, 23, 24, 29, 30])
  of "S": (true, @[25, 26, 27, 28])
  else: (false, @[])

proc posixProp(name: string, found: var bool): RtRxProp =
  found = true
  case name
  of "Lower": rpPosixLower
  of "Upper": rpPosixUpper
  of "ASCII": rpAscii
  of "Alpha": rpAlpha
  of "Digit": rpDigit
  of "Alnum": rpAlnum
  of "Punct": rpPunct
  of "Graph": rpGraph
  of "Print": rpPrint
  of "Blank": rpBlank
  of "Cntrl": rpCntrl
  of "XDigit": rpXDigit
  of "Space": rpSpace
  of "javaLowerCase": rpLower
  of "javaUpperCase": rpUpper
  of "javaTitleCase": rpTitle
  of "javaWhitespace": rpWhitespace
  of "javaLetter": rpLetter
  of "javaDigit": rpDecimal
  of "javaLetterOrDigit": rpLetterOrDigit
  of "javaAlphabetic": rpAlphabetic
  of "javaIdeographic": rpIdeographic
  of "javaSpaceChar": rpSpaceChar
  of "javaISOControl": rpIsoControl
  of "all": rpAll
  else:
    found = false
    rpAll

proc rtAsciiUpperStr(s: string): string =
  result = s
  for ch in result.mitems:
    if ch in {'a'..'z'}: ch = char(ord(ch) - 32)

proc binaryProp(name: string, found: var bool): RtRxProp =
  found = true
  case rtAsciiUpperStr(name)
  of "ALPHABETIC": rpAlphabetic
  of "LETTER": rpLetter
  of "IDEOGRAPHIC": rpIdeographic
  of "LOWERCASE": rpLower
  of "UPPERCASE": rpUpper
  of "TITLECASE": rpTitle
  of "WHITE_SPACE", "WHITESPACE": rpWhitespace
  of "DIGIT": rpDecimal
  of "CONTROL": rpCntrl
  of "PUNCTUATION": rpUnicodePunct
  of "HEX_DIGIT", "HEXDIGIT": rpUnicodeHexDigit
  of "ALNUM": rpLetterOrDigit
  of "WORD": rpUnicodeWord
  else:
    found = false
    rpAll

proc propertySet(p: RtRxParser, name: string, index: int): RtRxSet =
  var found = false
  let posix = posixProp(name, found)
  if found: return propSet(posix, p.flags)
  var cat = name
  if cat.len > 2 and cat[0 .. 1] == "Is": cat = cat[2 .. ^1]
  for prefix in ["general_category=", "gc="]:
    if cat.len > prefix.len and cat[0 ..< prefix.len] == prefix: cat = cat[prefix.len .. ^1]
  let (isCat, bits) = categoryBits(cat)
  if isCat:
    if rfCaseless in p.flags and cat in ["Lu", "Ll", "Lt"]:
      return RtRxSet(kind: rskProp, prop: rpLower, caseless: true)
    return catsSet(bits)
  if name == "L1" or name == "IsL1": return RtRxSet(kind: rskRange, lo: 0, hi: 0xFF)
  if name.len > 2 and name[0 .. 1] == "Is":
    let bp = binaryProp(name[2 .. ^1], found)
    if found: return propSet(bp, p.flags)
  rtRxError(p, "Unknown character property name {" & name & "}", index)

# ---------------------------------------------------------------- parser: escapes

proc hexValue(c: int32): int =
  if c >= int32('0') and c <= int32('9'): int(c) - ord('0')
  elif c >= int32('a') and c <= int32('f'): int(c) - ord('a') + 10
  elif c >= int32('A') and c <= int32('F'): int(c) - ord('A') + 10
  else: -1

proc readHex(p: var RtRxParser, n: int, what: string): int32 =
  var v = 0
  for _ in 0 ..< n:
    let h = hexValue(p.peekRaw())
    if h < 0: rtRxError(p, what, p.i)
    v = v * 16 + h
    inc p.i
  int32(v)

type
  RtRxEscKind = enum reChar, reSet, reNode

  # What an escape stands for: one character, a class, or (outside classes)
  # an anchor, a back reference or a line break.
  RtRxEscape = object
    kind: RtRxEscKind
    c: int32
    cls: RtRxSet
    node: RtRxNode

proc escChar(c: int32): RtRxEscape = RtRxEscape(kind: reChar, c: c)
proc escSet(s: RtRxSet): RtRxEscape = RtRxEscape(kind: reSet, cls: s)
proc escNode(n: RtRxNode): RtRxEscape = RtRxEscape(kind: reNode, node: n)

proc predefined(p: RtRxParser, prop: RtRxProp, negate: bool): RtRxEscape =
  var s = RtRxSet(kind: rskProp, prop: prop)
  if rfUnicodeClass in p.flags:
    case prop
    of rpDigit: s = RtRxSet(kind: rskProp, prop: rpDecimal)
    of rpSpace: s = RtRxSet(kind: rskProp, prop: rpWhitespace)
    of rpWord: s = RtRxSet(kind: rskProp, prop: rpUnicodeWord)
    else: discard
  escSet(if negate: notSet(s) else: s)

proc assertNode(a: RtRxAssert): RtRxNode = RtRxNode(kind: rnAssert, assertion: a)

proc parseBackrefNumber(p: var RtRxParser, first: int32): RtRxNode =
  var n = int(first) - ord('0')
  while rtIsAsciiDigit(p.peekRaw()):
    let bigger = n * 10 + int(p.peekRaw()) - ord('0')
    if bigger > p.groupCount: break
    n = bigger
    inc p.i
  RtRxNode(kind: rnBackref, group: n, fold: foldOf(p.flags))

proc parseGroupName(p: var RtRxParser): string =
  let start = p.i
  let c = p.peekRaw()
  if not rtIsAsciiAlpha(c):
    rtRxError(p, "capturing group name does not start with a Latin letter", p.i)
  while rtIsAsciiAlpha(p.peekRaw()) or rtIsAsciiDigit(p.peekRaw()):
    result.rtU8Add p.peekRaw()
    inc p.i
  if p.peekRaw() != int32('>'):
    rtRxError(p, "named capturing group is missing trailing '>'", p.i)
  inc p.i
  discard start

# After the backslash. Inside a class, only characters and classes make sense.
proc parseEscape(p: var RtRxParser, inClass: bool): RtRxEscape =
  if p.atEnd: rtRxError(p, "Unexpected internal error", p.i)
  let c = p.cps[p.i]
  inc p.i
  case char(if c < 128: c else: 0)
  of '0':
    let d1 = p.peekRaw()
    if d1 < int32('0') or d1 > int32('7'): rtRxError(p, "Illegal octal escape sequence", p.i)
    var v = int(d1) - ord('0')
    inc p.i
    let d2 = p.peekRaw()
    if d2 >= int32('0') and d2 <= int32('7'):
      v = v * 8 + int(d2) - ord('0')
      inc p.i
      let d3 = p.peekRaw()
      if d3 >= int32('0') and d3 <= int32('7') and d1 <= int32('3'):
        v = v * 8 + int(d3) - ord('0')
        inc p.i
    escChar(int32(v))
  of '1' .. '9':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(parseBackrefNumber(p, c))
  of 't': escChar(0x09)
  of 'n': escChar(0x0A)
  of 'r': escChar(0x0D)
  of 'f': escChar(0x0C)
  of 'a': escChar(0x07)
  of 'e': escChar(0x1B)
  of 'c':
    if p.atEnd: rtRxError(p, "Illegal control escape sequence", p.i)
    let x = p.cps[p.i]
    inc p.i
    escChar(x xor 64)
  of 'x':
    if p.peekRaw() == int32('{'):
      inc p.i
      var v = 0
      var digits = 0
      while hexValue(p.peekRaw()) >= 0:
        v = v * 16 + hexValue(p.peekRaw())
        inc digits
        inc p.i
        if v > 0x10FFFF: rtRxError(p, "Hexadecimal codepoint is too big", p.i)
      if digits == 0 or p.peekRaw() != int32('}'):
        rtRxError(p, "Unclosed hexadecimal escape sequence", p.i)
      inc p.i
      escChar(int32(v))
    else:
      escChar(readHex(p, 2, "Illegal hexadecimal escape sequence"))
  of 'u':
    var v = readHex(p, 4, "Illegal Unicode escape sequence")
    # A surrogate pair spelt as two escapes is one character.
    if v >= 0xD800 and v <= 0xDBFF and p.peekRaw() == int32('\\') and p.peekRaw(1) == int32('u'):
      let save = p.i
      p.i += 2
      let lo = readHex(p, 4, "Illegal Unicode escape sequence")
      if lo >= 0xDC00 and lo <= 0xDFFF:
        v = 0x10000 + ((v - 0xD800) shl 10) + (lo - 0xDC00)
      else:
        p.i = save
    escChar(v)
  of 'd': predefined(p, rpDigit, false)
  of 'D': predefined(p, rpDigit, true)
  of 's': predefined(p, rpSpace, false)
  of 'S': predefined(p, rpSpace, true)
  of 'w': predefined(p, rpWord, false)
  of 'W': predefined(p, rpWord, true)
  of 'h': escSet(RtRxSet(kind: rskProp, prop: rpHSpace))
  of 'H': escSet(notSet(RtRxSet(kind: rskProp, prop: rpHSpace)))
  of 'v': escSet(RtRxSet(kind: rskProp, prop: rpVSpace))
  of 'V': escSet(notSet(RtRxSet(kind: rskProp, prop: rpVSpace)))
  of 'p', 'P':
    let negate = c == int32('P')
    var name = ""
    if p.peekRaw() == int32('{'):
      inc p.i
      while not p.atEnd and p.peekRaw() != int32('}'):
        name.rtU8Add p.peekRaw()
        inc p.i
      if p.atEnd: rtRxError(p, "Unclosed character family", p.i)
      inc p.i
    else:
      if p.atEnd: rtRxError(p, "Illegal character family", p.i)
      name.rtU8Add p.peekRaw()
      inc p.i
    let s = propertySet(p, name, p.i - 1)
    escSet(if negate: notSet(s) else: s)
  of 'b':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    if p.peekRaw() == int32('{'): rtRxError(p, "Unsupported \\b{...} boundary", p.i)
    escNode(assertNode(raWordBound))
  of 'B':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(assertNode(raNotWordBound))
  of 'A':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(assertNode(raBegin))
  of 'G':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(assertNode(raLastMatch))
  of 'Z':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(assertNode(if rfUnixLines in p.flags: raUnixDollar else: raDollar))
  of 'z':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(assertNode(raEnd))
  of 'R':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escNode(RtRxNode(kind: rnLineBreak))
  of 'k':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    if p.peekRaw() != int32('<'):
      rtRxError(p, "\\k is not followed by '<' for named capturing group", p.i)
    inc p.i
    let name = parseGroupName(p)
    for (n, g) in p.names:
      if n == name: return escNode(RtRxNode(kind: rnBackref, group: g, fold: foldOf(p.flags)))
    rtRxError(p, "named capturing group <" & name & "> does not exist", p.i - 1)
  of 'X', 'N', 'g', 'i', 'j', 'l', 'm', 'o', 'q', 'y', 'C', 'E', 'F', 'I', 'J', 'K', 'L',
     'M', 'O', 'Q', 'T', 'U', 'Y':
    rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
  else:
    if (c >= int32('a') and c <= int32('z')) or (c >= int32('A') and c <= int32('Z')):
      rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    escChar(c)

# ---------------------------------------------------------------- parser: classes

proc singleInClass(c: int32, flags: RtRxFlags): RtRxSet =
  rangeSet(c, c, flags)

proc unionOf(items: seq[RtRxSet]): RtRxSet =
  if items.len == 1: items[0] else: RtRxSet(kind: rskUnion, items: items)

# After the '['. Java's classes nest ([a[b]]) and intersect ([a-z&&[^e]]).
proc parseClass(p: var RtRxParser): RtRxSet =
  let openAt = p.i - 1
  var negate = false
  if p.peekRaw() == int32('^'):
    negate = true
    inc p.i
  var inter: seq[RtRxSet]        # finished operands of &&
  var items: seq[RtRxSet]        # the union being built
  var first = true
  while true:
    let c = p.peek()
    if c < 0: rtRxError(p, "Unclosed character class", p.cps.len - 1)
    if c == int32(']') and not first:
      inc p.i
      break
    first = false
    if c == int32('[') :
      inc p.i
      items.add parseClass(p)
      continue
    if c == int32('&') and p.peekRaw(1) == int32('&'):
      p.i += 2
      inter.add unionOf(items)
      items = @[]
      continue
    var lo: int32
    if c == int32('\\'):
      inc p.i
      if p.peekRaw() == int32('Q'):
        inc p.i
        while not p.atEnd:
          if p.peekRaw() == int32('\\') and p.peekRaw(1) == int32('E'):
            p.i += 2
            break
          items.add singleInClass(p.cps[p.i], p.flags)
          inc p.i
        continue
      let e = parseEscape(p, true)
      if e.kind == reSet:
        items.add e.cls
        continue
      lo = e.c
    else:
      lo = c
      inc p.i
    # A range lo-hi, unless the '-' ends the class or starts a nested one.
    if p.peek() == int32('-') and p.peekRaw(1) != int32(']') and p.peekRaw(1) != int32('[') and
        p.peekRaw(1) >= 0:
      inc p.i
      var hi: int32
      let h = p.peek()
      if h == int32('\\'):
        inc p.i
        let e = parseEscape(p, true)
        if e.kind != reChar: rtRxError(p, "Illegal character range", p.i - 1)
        hi = e.c
      else:
        hi = h
        inc p.i
      if hi < lo: rtRxError(p, "Illegal character range", p.i - 1)
      items.add rangeSet(lo, hi, p.flags)
    else:
      items.add singleInClass(lo, p.flags)
  discard openAt
  var whole: RtRxSet
  if inter.len > 0:
    inter.add unionOf(items)
    var parts: seq[RtRxSet]
    for part in inter:
      # An empty side of && stands for nothing, as Java reads [a&&].
      if part.kind != rskUnion or part.items.len > 0: parts.add part
    whole = (if parts.len == 1: parts[0] else: RtRxSet(kind: rskInter, items: parts))
  else:
    whole = unionOf(items)
  if negate: notSet(whole) else: whole

# ---------------------------------------------------------------- parser: structure

proc parseAlternation(p: var RtRxParser): RtRxNode

proc parseFlags(p: var RtRxParser) =
  var on = true
  while not p.atEnd:
    let c = p.cps[p.i]
    var f: RtRxFlag
    case char(if c < 128: c else: 0)
    of 'i': f = rfCaseless
    of 'd': f = rfUnixLines
    of 'm': f = rfMultiline
    of 's': f = rfDotAll
    of 'u': f = rfUnicodeCase
    of 'x': f = rfComments
    of 'U': f = rfUnicodeClass
    of 'c':
      inc p.i
      continue
    of '-':
      on = false
      inc p.i
      continue
    else: return
    if on: p.flags.incl f else: p.flags.excl f
    if f == rfUnicodeClass and on: p.flags.incl rfUnicodeCase
    inc p.i

# After the '('.
proc parseGroup(p: var RtRxParser): RtRxNode =
  let saved = p.flags
  let openAt = p.i - 1
  var node: RtRxNode
  if p.peekRaw() == int32('?'):
    inc p.i
    let c = p.peekRaw()
    inc p.i
    case char(if c in 0'i32 .. 127'i32: c else: 0)
    of ':':
      node = parseAlternation(p)
    of '=', '!':
      node = RtRxNode(kind: rnLook, look: (if c == int32('='): rlAhead else: rlNotAhead),
                      kids: @[parseAlternation(p)])
    of '>':
      node = RtRxNode(kind: rnLook, look: rlAtomic, kids: @[parseAlternation(p)])
    of '<':
      let d = p.peekRaw()
      if d == int32('=') or d == int32('!'):
        inc p.i
        node = RtRxNode(kind: rnLook, look: (if d == int32('='): rlBehind else: rlNotBehind),
                        kids: @[parseAlternation(p)])
      else:
        let nameAt = p.i
        let name = parseGroupName(p)
        for (n, _) in p.names:
          if n == name:
            rtRxError(p, "Named capturing group <" & name & "> is already defined", p.i - 1)
        inc p.groupCount
        let g = p.groupCount
        p.names.add (name, g)
        discard nameAt
        node = RtRxNode(kind: rnGroup, group: g, kids: @[parseAlternation(p)])
    else:
      dec p.i
      parseFlags(p)
      let d = p.peekRaw()
      inc p.i
      if d == int32(')'):
        return nil                      # the flags hold to the end of the enclosing group
      if d != int32(':'): rtRxError(p, "Unknown inline modifier", p.i - 1)
      node = parseAlternation(p)
  else:
    inc p.groupCount
    let g = p.groupCount
    node = RtRxNode(kind: rnGroup, group: g, kids: @[parseAlternation(p)])
  if p.peek() != int32(')'): rtRxError(p, "Unclosed group", p.cps.len)
  inc p.i
  discard openAt
  p.flags = saved
  node

proc parseCount(p: var RtRxParser, node: RtRxNode): RtRxNode =
  # At '{'.
  inc p.i
  if not rtIsAsciiDigit(p.peekRaw()): rtRxError(p, "Illegal repetition", p.i)
  var lo = 0
  while rtIsAsciiDigit(p.peekRaw()):
    lo = min(lo * 10 + int(p.peekRaw()) - ord('0'), high(int32))
    inc p.i
  var hi = lo
  if p.peekRaw() == int32(','):
    inc p.i
    if p.peekRaw() == int32('}'):
      hi = rtRxUnbounded
    else:
      hi = 0
      while rtIsAsciiDigit(p.peekRaw()):
        hi = min(hi * 10 + int(p.peekRaw()) - ord('0'), high(int32))
        inc p.i
  if p.peekRaw() != int32('}'): rtRxError(p, "Unclosed counted closure", p.i)
  inc p.i
  if hi != rtRxUnbounded and hi < lo: rtRxError(p, "Illegal repetition range", p.i - 1)
  RtRxNode(kind: rnRepeat, kids: @[node], lo: lo, hi: hi)

proc parseQuantifier(p: var RtRxParser, node: RtRxNode): RtRxNode =
  var q: RtRxNode
  case p.peek()
  of int32('*'):
    inc p.i
    q = RtRxNode(kind: rnRepeat, kids: @[node], lo: 0, hi: rtRxUnbounded)
  of int32('+'):
    inc p.i
    q = RtRxNode(kind: rnRepeat, kids: @[node], lo: 1, hi: rtRxUnbounded)
  of int32('?'):
    inc p.i
    q = RtRxNode(kind: rnRepeat, kids: @[node], lo: 0, hi: 1)
  of int32('{'):
    q = parseCount(p, node)
  else:
    return node
  let m = p.peek()
  if m == int32('?'):
    inc p.i
    q.mode = rmLazy
  elif m == int32('+'):
    inc p.i
    q.mode = rmPossessive
  q

proc parseSequence(p: var RtRxParser): RtRxNode =
  var kids: seq[RtRxNode]
  var quantified = false              # the last item already carries a quantifier
  while true:
    let c = p.peek()
    if c < 0 or c == int32('|') or c == int32(')'): break
    let at = p.i
    var atom: RtRxNode
    case char(if c < 128: c else: 0)
    of '(':
      inc p.i
      atom = parseGroup(p)
      if atom == nil:
        quantified = false
        continue
    of '[':
      inc p.i
      let s = parseClass(p)
      atom = p.addTest(RtRxTest(kind: rtkSet, cls: s))
    of '.':
      inc p.i
      atom = p.addTest(RtRxTest(kind: rtkDot, dotFlags: p.flags))
    of '^':
      inc p.i
      atom = assertNode(
        if rfMultiline notin p.flags: raBegin
        elif rfUnixLines in p.flags: raCaretUnix
        else: raCaret)
    of '$':
      inc p.i
      atom = assertNode(
        if rfUnixLines in p.flags:
          (if rfMultiline in p.flags: raUnixDollarMulti else: raUnixDollar)
        else:
          (if rfMultiline in p.flags: raDollarMulti else: raDollar))
    of '*', '+', '?':
      rtRxError(p, "Dangling meta character '" & char(c) & "'", at)
    of '{':
      # Java applies a count after a quantifier to nothing at all.
      if quantified:
        atom = parseCount(p, RtRxNode(kind: rnEmpty))
        kids.add atom
        continue
      rtRxError(p, "Illegal repetition", at + 1)
    of '\\':
      inc p.i
      if p.peekRaw() == int32('Q'):
        inc p.i
        while not p.atEnd:
          if p.peekRaw() == int32('\\') and p.peekRaw(1) == int32('E'):
            p.i += 2
            break
          kids.add p.addTest(charTest(p.flags, p.cps[p.i]))
          inc p.i
        quantified = false
        continue
      let e = parseEscape(p, false)
      case e.kind
      of reChar: atom = p.addTest(charTest(p.flags, e.c))
      of reSet: atom = p.addTest(RtRxTest(kind: rtkSet, cls: e.cls))
      of reNode: atom = e.node
    else:
      inc p.i
      atom = p.addTest(charTest(p.flags, c))
    let q = parseQuantifier(p, atom)
    quantified = q != atom
    kids.add q
  if kids.len == 1: kids[0] else: RtRxNode(kind: rnSeq, kids: kids)

proc parseAlternation(p: var RtRxParser): RtRxNode =
  var alts = @[parseSequence(p)]
  while p.peek() == int32('|'):
    inc p.i
    alts.add parseSequence(p)
  if alts.len == 1: alts[0] else: RtRxNode(kind: rnAlt, kids: alts)

# ---------------------------------------------------------------- analysis

# The fewest and most characters a node can match (most < 0: no bound).
proc width(n: RtRxNode): (int, int) =
  case n.kind
  of rnEmpty, rnAssert, rnLook: (0, 0)
  of rnTest: (1, 1)
  of rnLineBreak: (1, 2)
  of rnBackref: (0, rtRxUnbounded)
  of rnGroup: width(n.kids[0])
  of rnSeq:
    var lo = 0
    var hi = 0
    for k in n.kids:
      let (a, b) = width(k)
      lo += a
      if hi >= 0: hi = (if b < 0: rtRxUnbounded else: hi + b)
    (lo, hi)
  of rnAlt:
    var lo = high(int)
    var hi = 0
    for k in n.kids:
      let (a, b) = width(k)
      lo = min(lo, a)
      if hi >= 0: hi = (if b < 0: rtRxUnbounded else: max(hi, b))
    (lo, hi)
  of rnRepeat:
    let (a, b) = width(n.kids[0])
    let lo = (if a > 0 and n.lo > high(int) div (a + 1): high(int32).int else: a * n.lo)
    var hi = rtRxUnbounded
    if b == 0: hi = 0
    elif b > 0 and n.hi >= 0: hi = b * n.hi
    (lo, hi)

# The bytes a match of n can start with, and whether n can match nothing.
proc firstBytes(re: RtRegex, n: RtRxNode, bytes: var set[char]): bool =
  case n.kind
  of rnEmpty, rnAssert, rnLook: true
  of rnTest:
    let t = re.tests[n.test]
    bytes = bytes + t.ascii
    case t.kind
    of rtkOne:
      if t.a >= 0x80:
        var u = ""
        u.rtU8Add t.a
        bytes.incl u[0]
    of rtkTwo:
      for c in [t.a, t.b]:
        if c >= 0x80:
          var u = ""
          u.rtU8Add c
          bytes.incl u[0]
    else:
      bytes = bytes + {char(0x80) .. char(0xFF)}
    false
  of rnLineBreak:
    bytes = bytes + {'\x0A' .. '\x0D', '\xC2', '\xE2'}
    false
  of rnBackref:
    bytes = {char(0) .. char(255)}
    true
  of rnGroup: firstBytes(re, n.kids[0], bytes)
  of rnSeq:
    for k in n.kids:
      if not firstBytes(re, k, bytes): return false
    true
  of rnAlt:
    var empty = false
    for k in n.kids:
      if firstBytes(re, k, bytes): empty = true
    empty
  of rnRepeat:
    firstBytes(re, n.kids[0], bytes) or n.lo == 0

proc startsAnchored(n: RtRxNode): bool =
  case n.kind
  of rnAssert: n.assertion == raBegin
  of rnSeq: n.kids.len > 0 and startsAnchored(n.kids[0])
  of rnGroup: startsAnchored(n.kids[0])
  of rnAlt:
    for k in n.kids:
      if not startsAnchored(k): return false
    true
  else: false

# ---------------------------------------------------------------- compiler

proc emit(re: RtRegex, op: RtRxOp, a = 0, b = 0, c = 0, d = 0, e = 0): int =
  re.prog.add RtRxInst(op: op, a: int32(a), b: int32(b), c: int32(c), d: int32(d), e: int32(e))
  re.prog.high

proc compileNode(re: RtRegex, n: RtRxNode)

proc compileSub(re: RtRegex, look: RtRxLook, body: RtRxNode) =
  let (lo, hi) = width(body)
  let at = re.emit(roSub, ord(look), 0, 0, lo, hi)
  re.prog[at].b = int32(re.prog.len)
  compileNode(re, body)
  discard re.emit(roSucceed)
  re.prog[at].c = int32(re.prog.len)

proc compileRepeat(re: RtRegex, n: RtRxNode) =
  let body = n.kids[0]
  if n.mode == rmPossessive:
    let greedy = RtRxNode(kind: rnRepeat, kids: n.kids, lo: n.lo, hi: n.hi, mode: rmGreedy)
    compileSub(re, rlAtomic, greedy)
    return
  if body.kind == rnTest:
    discard re.emit(roStar, body.test, n.lo, n.hi, ord(n.mode))
    return
  if n.hi == 0: return
  let greedy = n.mode == rmGreedy
  let canBeEmpty = width(body)[0] == 0
  if n.lo <= 1 and n.hi == 1:
    # x? : a choice; x{1} : x itself.
    if n.lo == 1:
      compileNode(re, body)
      return
    let split = re.emit(roSplit)
    let bodyAt = re.prog.len
    compileNode(re, body)
    let exitAt = re.prog.len
    re.prog[split].a = int32(if greedy: bodyAt else: exitAt)
    re.prog[split].b = int32(if greedy: exitAt else: bodyAt)
    return
  if n.lo <= 1 and n.hi == rtRxUnbounded:
    # x* and x+ : the body, then a jump back while it advances.
    var split = -1
    if n.lo == 0: split = re.emit(roSplit)
    let reg = (if canBeEmpty: re.regCount else: -1)
    if canBeEmpty: inc re.regCount
    let bodyAt = re.prog.len
    if canBeEmpty: discard re.emit(roMark, reg)
    compileNode(re, body)
    discard re.emit(roLoopBack, reg, bodyAt, ord(greedy))
    let exitAt = re.prog.len
    if split >= 0:
      re.prog[split].a = int32(if greedy: bodyAt else: exitAt)
      re.prog[split].b = int32(if greedy: exitAt else: bodyAt)
    return
  # x{m,n} in general: a counter and a progress mark in two registers.
  let reg = re.regCount
  re.regCount += 2
  discard re.emit(roRepInit, reg)
  let check = re.emit(roRepCheck, reg, n.lo, n.hi, 0, ord(greedy))
  discard re.emit(roMark, reg + 1)
  compileNode(re, body)
  discard re.emit(roRepInc, reg, check)
  re.prog[check].d = int32(re.prog.len)

proc compileNode(re: RtRegex, n: RtRxNode) =
  case n.kind
  of rnEmpty: discard
  of rnTest: discard re.emit(roTest, n.test)
  of rnSeq:
    for k in n.kids: compileNode(re, k)
  of rnAlt:
    # split L1, next; L1: a; jmp end; next: split L2, ...; last alternative.
    var jumps: seq[int]
    for k in 0 ..< n.kids.len:
      if k < n.kids.high:
        let split = re.emit(roSplit)
        re.prog[split].a = int32(re.prog.len)
        compileNode(re, n.kids[k])
        jumps.add re.emit(roJmp)
        re.prog[split].b = int32(re.prog.len)
      else:
        compileNode(re, n.kids[k])
    for j in jumps: re.prog[j].a = int32(re.prog.len)
  of rnGroup:
    discard re.emit(roSave, 2 * n.group)
    compileNode(re, n.kids[0])
    discard re.emit(roSave, 2 * n.group + 1)
  of rnRepeat: compileRepeat(re, n)
  of rnBackref: discard re.emit(roBackref, n.group, ord(n.fold))
  of rnAssert: discard re.emit(roAssert, ord(n.assertion))
  of rnLook: compileSub(re, n.look, n.kids[0])
  of rnLineBreak:
    # \R is (?>\r\n|[\n\x0B\f\r\x85\u2028\u2029]).
    var crlf = RtRxNode(kind: rnSeq)
    for c in [0x0D'i32, 0x0A'i32]:
      var t = RtRxTest(kind: rtkOne, a: c)
      rtFinishTest(t)
      re.tests.add t
      crlf.kids.add RtRxNode(kind: rnTest, test: re.tests.high)
    var one = RtRxTest(kind: rtkSet, cls: RtRxSet(kind: rskProp, prop: rpVSpace))
    rtFinishTest(one)
    re.tests.add one
    let alt = RtRxNode(kind: rnAlt, kids: @[crlf, RtRxNode(kind: rnTest, test: re.tests.high)])
    compileSub(re, rlAtomic, alt)

## Compiles Java's pattern syntax; a malformed pattern raises the
## PatternSyntaxException that Java's Pattern.compile would, with its message.
proc rtRegexCompile*(source: string): RtRegex =
  var p = RtRxParser(src: source, cps: rtU8Decode(source))
  let tree = parseAlternation(p)
  if not p.atEnd:
    # Only an unmatched ')' stops the top level early.
    rtRxError(p, "Unmatched closing ')'", p.i - 1)
  result = RtRegex(source: source, groupCount: p.groupCount, names: p.names, tests: p.tests)
  result.regCount = 2 * (p.groupCount + 1)
  discard result.emit(roSave, 0)
  compileNode(result, tree)
  discard result.emit(roSave, 1)
  discard result.emit(roMatch)
  var bytes: set[char]
  result.anyFirst = firstBytes(result, tree, bytes)
  result.firstBytes = bytes
  result.anchored = startsAnchored(tree)

# ---------------------------------------------------------------- matcher

type
  RtRxEntryKind = enum reBranch, reRestore, reStarBack, reLazyStep

  # A choice point to come back to, or a register's old value to put back.
  RtRxEntry = object
    kind: RtRxEntryKind
    pc: int32
    a, b: int

  RtRxMachine = object
    regs: seq[int]
    stack: seq[RtRxEntry]
    wholeInput: bool                    # the match must end at the end (matches())
    lastMatch: int                      # where \G matches

proc setReg(m: var RtRxMachine, r: int, v: int) {.inline.} =
  m.stack.add RtRxEntry(kind: reRestore, a: r, b: m.regs[r])
  m.regs[r] = v

# Drops the choice points above base, keeping the register restores so that
# backtracking past this point still undoes what the dropped part did.
proc cut(m: var RtRxMachine, base: int) =
  var w = base
  for r in base ..< m.stack.len:
    if m.stack[r].kind == reRestore:
      m.stack[w] = m.stack[r]
      inc w
  m.stack.setLen(w)

proc unwind(m: var RtRxMachine, base: int) =
  while m.stack.len > base:
    let e = m.stack.pop()
    if e.kind == reRestore: m.regs[e.a] = e.b

proc isWordAt(s: string, i: int): bool =
  # Java's \b counts letters, digits and '_', and a non-spacing mark that
  # follows a word character.
  var next = 0
  let c = rtU8At(s, i, next)
  if c == int32('_') or rtCpIsLetterOrDigit(c): return true
  if rtCpType(c) != rtCatNonSpacingMark: return false
  var j = i
  while j > 0:
    j = rtU8Prev(s, j)
    let b = rtU8At(s, j, next)
    if rtCpType(b) != rtCatNonSpacingMark:
      return b == int32('_') or rtCpIsLetterOrDigit(b)
  false

proc isTerminatorAt(s: string, i: int, unix: bool): bool =
  var next = 0
  let c = rtU8At(s, i, next)
  if unix: c == 0x0A else: rtIsLineTerminator(c)

proc assertHolds(a: RtRxAssert, s: string, i: int, m: RtRxMachine): bool =
  case a
  of raBegin: i == 0
  of raCaret, raCaretUnix:
    if i == s.len: return false         # Java: no line starts at the very end
    if i == 0: return true
    let unix = a == raCaretUnix
    let prev = rtU8Prev(s, i)
    if not isTerminatorAt(s, prev, unix): return false
    not (not unix and s[prev] == '\r' and s[i] == '\n')
  of raDollar, raUnixDollar:
    if i == s.len: return true
    let unix = a == raUnixDollar
    if not unix and s[i] == '\r' and i + 2 == s.len and s[i + 1] == '\n': return true
    var next = 0
    discard rtU8At(s, i, next)
    if next != s.len or not isTerminatorAt(s, i, unix): return false
    not (not unix and s[i] == '\n' and i > 0 and s[i - 1] == '\r')
  of raDollarMulti, raUnixDollarMulti:
    if i == s.len: return true
    let unix = a == raUnixDollarMulti
    if not isTerminatorAt(s, i, unix): return false
    not (not unix and s[i] == '\n' and i > 0 and s[i - 1] == '\r')
  of raEnd: i == s.len
  of raWordBound, raNotWordBound:
    let left = i > 0 and isWordAt(s, rtU8Prev(s, i))
    let right = i < s.len and isWordAt(s, i)
    (left != right) == (a == raWordBound)
  of raLastMatch: i == m.lastMatch

proc backrefEnd(re: RtRegex, m: RtRxMachine, s: string, i: int, group: int, fold: RtRxFold): int =
  if group > re.groupCount: return -1
  let gs = m.regs[2 * group]
  let ge = m.regs[2 * group + 1]
  if gs < 0 or ge < 0: return -1
  var a = gs
  var b = i
  while a < ge:
    if b >= s.len: return -1
    var na, nb = 0
    let ca = rtU8At(s, a, na)
    let cb = rtU8At(s, b, nb)
    var same = ca == cb
    if not same:
      case fold
      of rxfNone: discard
      of rxfAscii: same = ca < 0x80 and cb < 0x80 and rtAsciiLower(ca) == rtAsciiLower(cb)
      of rxfUnicode:
        same = rtCpToUpper(ca) == rtCpToUpper(cb) or rtCpToLower(rtCpToUpper(ca)) == rtCpToLower(rtCpToUpper(cb))
    if not same: return -1
    a = na
    b = nb
  b

# Runs the program from pc at pos until roMatch, or roSucceed at `target`
# (any place when target < 0). Returns the end, or -1 with everything this
# run pushed undone.
proc run(re: RtRegex, m: var RtRxMachine, s: string, startPc, startPos, target: int): int =
  let base = m.stack.len
  var pc = startPc
  var pos = startPos
  while true:
    var ok = true
    let ins = addr re.prog[pc]
    case ins.op
    of roTest:
      let n = rtTestStep(re.tests[ins.a], s, pos)
      if n < 0: ok = false
      else:
        pos = n
        inc pc
    of roStar:
      let t = addr re.tests[ins.a]
      let lo = int(ins.b)
      let hi = int(ins.c)
      var count = 0
      var p2 = pos
      while count < lo:
        let n = rtTestStep(t[], s, p2)
        if n < 0: break
        p2 = n
        inc count
      if count < lo: ok = false
      elif RtRxMode(ins.d) == rmLazy:
        if hi < 0 or count < hi:
          m.stack.add RtRxEntry(kind: reLazyStep, pc: int32(pc), a: p2, b: count)
        pos = p2
        inc pc
      else:
        let minPos = p2
        while hi < 0 or count < hi:
          let n = rtTestStep(t[], s, p2)
          if n < 0: break
          p2 = n
          inc count
        if p2 > minPos and RtRxMode(ins.d) == rmGreedy:
          m.stack.add RtRxEntry(kind: reStarBack, pc: int32(pc), a: p2, b: minPos)
        pos = p2
        inc pc
    of roSplit:
      m.stack.add RtRxEntry(kind: reBranch, pc: ins.b, a: pos)
      pc = int(ins.a)
    of roJmp:
      pc = int(ins.a)
    of roSave:
      m.setReg(int(ins.a), pos)
      inc pc
    of roAssert:
      if assertHolds(RtRxAssert(ins.a), s, pos, m): inc pc
      else: ok = false
    of roBackref:
      let n = backrefEnd(re, m, s, pos, int(ins.a), RtRxFold(ins.b))
      if n < 0: ok = false
      else:
        pos = n
        inc pc
    of roMark:
      m.setReg(int(ins.a), pos)
      inc pc
    of roLoopBack:
      let reg = int(ins.a)
      if reg >= 0 and m.regs[reg] == pos:
        inc pc                          # an empty pass ends the loop
      elif ins.c == 1:
        m.stack.add RtRxEntry(kind: reBranch, pc: int32(pc + 1), a: pos)
        pc = int(ins.b)
      else:
        m.stack.add RtRxEntry(kind: reBranch, pc: ins.b, a: pos)
        inc pc
    of roRepInit:
      m.setReg(int(ins.a), 0)
      inc pc
    of roRepCheck:
      let reg = int(ins.a)
      let count = m.regs[reg]
      let exitPc = int(ins.d)
      if count < int(ins.b):
        inc pc
      elif ins.c >= 0 and count >= int(ins.c):
        pc = exitPc
      elif count > 0 and m.regs[reg + 1] == pos:
        pc = exitPc
      elif ins.e == 1:
        m.stack.add RtRxEntry(kind: reBranch, pc: int32(exitPc), a: pos)
        inc pc
      else:
        m.stack.add RtRxEntry(kind: reBranch, pc: int32(pc + 1), a: pos)
        pc = exitPc
    of roRepInc:
      let reg = int(ins.a)
      m.setReg(reg, m.regs[reg] + 1)
      pc = int(ins.b)
    of roSub:
      let look = RtRxLook(ins.a)
      let bodyPc = int(ins.b)
      let exitPc = int(ins.c)
      let mark = m.stack.len
      case look
      of rlAtomic, rlAhead:
        let r = run(re, m, s, bodyPc, pos, -1)
        if r < 0: ok = false
        else:
          m.cut(mark)
          if look == rlAtomic: pos = r
          pc = exitPc
      of rlNotAhead:
        if run(re, m, s, bodyPc, pos, -1) >= 0:
          m.unwind(mark)
          ok = false
        else:
          pc = exitPc
      of rlBehind, rlNotBehind:
        # From the shortest look back to the longest, as Java tries them.
        let lo = int(ins.d)
        let hi = int(ins.e)
        var start = pos
        var back = 0
        var found = false
        while back < lo and start > 0:
          start = rtU8Prev(s, start)
          inc back
        if back == lo:
          while true:
            if run(re, m, s, bodyPc, start, pos) >= 0:
              found = true
              break
            if start == 0 or (hi >= 0 and back >= hi): break
            start = rtU8Prev(s, start)
            inc back
        if found == (look == rlBehind):
          if found: m.cut(mark)
          pc = exitPc
        else:
          if found: m.unwind(mark)
          ok = false
    of roSucceed:
      if target < 0 or pos == target: return pos
      ok = false
    of roMatch:
      if not m.wholeInput or pos == s.len: return pos
      ok = false
    if ok: continue
    # Backtrack to the latest choice point of this run.
    var resumed = false
    while not resumed:
      if m.stack.len == base: return -1
      let e = m.stack.pop()
      case e.kind
      of reRestore:
        m.regs[e.a] = e.b
      of reBranch:
        pc = int(e.pc)
        pos = e.a
        resumed = true
      of reStarBack:
        let p2 = rtU8Prev(s, e.a)
        if p2 > e.b:
          m.stack.add RtRxEntry(kind: reStarBack, pc: e.pc, a: p2, b: e.b)
        pc = int(e.pc) + 1
        pos = p2
        resumed = true
      of reLazyStep:
        let ins = re.prog[e.pc]
        let n = rtTestStep(re.tests[ins.a], s, e.a)
        if n >= 0:
          if ins.c < 0 or e.b + 1 < int(ins.c):
            m.stack.add RtRxEntry(kind: reLazyStep, pc: e.pc, a: n, b: e.b + 1)
          pc = int(e.pc) + 1
          pos = n
          resumed = true

proc attempt(re: RtRegex, m: var RtRxMachine, s: string, start: int, caps: var seq[int]): bool =
  for k in 0 ..< m.regs.len: m.regs[k] = -1
  m.stack.setLen(0)
  if run(re, m, s, 0, start, -1) < 0: return false
  caps.setLen(2 * (re.groupCount + 1))
  for k in 0 ..< caps.len: caps[k] = m.regs[k]
  true

proc newMachine(re: RtRegex, wholeInput: bool, lastMatch: int): RtRxMachine =
  RtRxMachine(regs: newSeq[int](re.regCount), wholeInput: wholeInput, lastMatch: lastMatch)

## Matcher.find from byte offset `start`: the first match at or after it.
## caps receives the start and end of the match and of each group (-1 where
## a group took no part). lastMatch is where \G holds: the end of the
## previous match, or the start for a first search.
proc rtRegexSearch*(re: RtRegex, s: string, start: int, caps: var seq[int], lastMatch = -1): bool =
  var m = newMachine(re, false, (if lastMatch < 0: start else: lastMatch))
  var i = start
  while i <= s.len:
    if re.anchored and i > 0: return false
    if not re.anyFirst:
      while i < s.len and s[i] notin re.firstBytes: inc i
      if i >= s.len: return false
    if attempt(re, m, s, i, caps): return true
    if i >= s.len: break
    var next = 0
    discard rtU8At(s, i, next)
    i = next
  false

## Matcher.matches: the whole string.
proc rtRegexMatchesWhole*(re: RtRegex, s: string, caps: var seq[int]): bool =
  var m = newMachine(re, true, 0)
  attempt(re, m, s, 0, caps)

## Matcher.lookingAt: a prefix of the string.
proc rtRegexLookingAt*(re: RtRegex, s: string, caps: var seq[int]): bool =
  var m = newMachine(re, false, 0)
  attempt(re, m, s, 0, caps)

## Where the search after a match [first, last) starts: Java moves one
## character on after an empty match.
proc rtRegexNextStart*(s: string, first, last: int): int =
  if last != first or last >= s.len: return (if last == first: last + 1 else: last)
  var next = 0
  discard rtU8At(s, last, next)
  next

proc rtRegexGroupIndex*(re: RtRegex, name: string): int =
  for (n, g) in re.names:
    if n == name: return g
  -1

# ---------------------------------------------------------------- split and replace

## Pattern.split(s, limit), Java 8 and later: no leading empty piece for an
## empty match at the start, and with limit 0 no trailing empty pieces.
proc rtRegexSplit*(re: RtRegex, s: string, limit: int): seq[string] =
  var caps: seq[int]
  var index = 0
  var pos = 0
  var matched = false
  while pos <= s.len and rtRegexSearch(re, s, pos, caps):
    let ms = caps[0]
    let me = caps[1]
    pos = rtRegexNextStart(s, ms, me)
    if limit <= 0 or result.len < limit - 1:
      if index == 0 and ms == 0 and me == 0: continue
      result.add s[index ..< ms]
      index = me
      matched = true
    elif result.len == limit - 1:
      result.add s[index ..< s.len]
      index = me
      matched = true
      break
  if not matched or index == 0 and result.len == 0:
    return @[s]
  if limit <= 0 or result.len < limit: result.add s[index ..< s.len]
  if limit == 0:
    while result.len > 0 and result[^1].len == 0: result.setLen(result.len - 1)

## Matcher.appendReplacement's reading of a replacement: $n and ${name}
## insert a group, a backslash quotes the next character.
proc rtRegexAddReplacement*(re: RtRegex, buf: var string, s: string, caps: seq[int], repl: string) =
  var i = 0
  while i < repl.len:
    let c = repl[i]
    if c == '\\':
      inc i
      if i >= repl.len:
        rtHostThrow("IllegalArgumentException", "character to be escaped is missing")
      buf.add repl[i]
      inc i
    elif c == '$':
      inc i
      if i >= repl.len:
        rtHostThrow("IllegalArgumentException", "Illegal group reference: group index is missing")
      var group = -1
      if repl[i] == '{':
        inc i
        var name = ""
        while i < repl.len and (repl[i] in {'a'..'z', 'A'..'Z', '0'..'9'}):
          name.add repl[i]
          inc i
        if name.len == 0:
          rtHostThrow("IllegalArgumentException", "named capturing group has 0 length name")
        if i >= repl.len or repl[i] != '}':
          rtHostThrow("IllegalArgumentException", "named capturing group is missing trailing '}'")
        inc i
        group = rtRegexGroupIndex(re, name)
        if group < 0:
          rtHostThrow("IllegalArgumentException", "No group with name {" & name & "}")
      else:
        if repl[i] notin {'0'..'9'}:
          rtHostThrow("IllegalArgumentException", "Illegal group reference")
        group = ord(repl[i]) - ord('0')
        inc i
        while i < repl.len and repl[i] in {'0'..'9'}:
          let bigger = group * 10 + ord(repl[i]) - ord('0')
          if bigger > re.groupCount: break
          group = bigger
          inc i
        if group > re.groupCount:
          rtHostThrow("IndexOutOfBoundsException", "No group " & $group)
      if caps[2 * group] >= 0:
        buf.add s[caps[2 * group] ..< caps[2 * group + 1]]
    else:
      buf.add c
      inc i

## Matcher.replaceAll (all) or replaceFirst with a replacement string.
proc rtRegexReplace*(re: RtRegex, s, repl: string, all: bool): string =
  var caps: seq[int]
  var pos = 0
  var copied = 0
  while pos <= s.len and rtRegexSearch(re, s, pos, caps, (if copied == 0: -1 else: copied)):
    result.add s[copied ..< caps[0]]
    rtRegexAddReplacement(re, result, s, caps, repl)
    copied = caps[1]
    pos = rtRegexNextStart(s, caps[0], caps[1])
    if not all: break
  result.add s[copied ..< s.len]

## Pattern.quote: a pattern that matches s literally.
proc rtRegexQuote*(s: string): string =
  result = "\\Q"
  var i = 0
  while i < s.len:
    if s[i] == '\\' and i + 1 < s.len and s[i + 1] == 'E':
      result.add "\\E\\\\E\\Q"
      i += 2
    else:
      result.add s[i]
      inc i
  result.add "\\E"

## Matcher.quoteReplacement: a replacement that inserts s as it is.
proc rtRegexQuoteReplacement*(s: string): string =
  for c in s:
    if c == '\\' or c == '$': result.add '\\'
    result.add c
