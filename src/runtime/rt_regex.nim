# Part of pellux_runtime.nim (joined to it by `include`): regular
# expressions with the syntax and the meaning of java.util.regex,
# over the UTF-8 text of the runtime's strings (positions are byte offsets;
# a character is a code point).
#
# Java's engine is a backtracking matcher, and programs lean on its
# leftmost-first choices, its captures in loops and its anchors' view of
# line terminators; this one backtracks the same way. A pattern compiles to
# a small program run with an explicit stack of choice points, so that a
# long input never deepens the native stack: only lookaround and atomic
# groups recurse, as deep as they nest in the pattern.

# Needs rt_host_errors and rt_chars (included before it).

type
  RtRxFlag = enum
    rtfCaseless, rtfUnixLines, rtfMultiline, rtfDotAll, rtfUnicodeCase,
    rtfComments, rtfUnicodeClass

  RtRxFlags = set[RtRxFlag]

  # How a single character compares under case folding.
  RtRxFold = enum rtxNone, rtxAscii, rtxUnicode

  RtRxProp = enum
    rtpDigit, rtpSpace, rtpWord, rtpHSpace, rtpVSpace,
    rtpPosixLower, rtpPosixUpper, rtpAscii, rtpAlpha, rtpAlnum, rtpPunct, rtpGraph,
    rtpPrint, rtpBlank, rtpCntrl, rtpXDigit,
    rtpLower, rtpUpper, rtpTitle, rtpWhitespace, rtpLetter, rtpDecimal,
    rtpLetterOrDigit, rtpAlphabetic, rtpIdeographic, rtpSpaceChar, rtpIsoControl,
    rtpAll, rtpUnicodeWord, rtpUnicodePunct, rtpUnicodeHexDigit

  RtRxSetKind = enum rtsRange, rtsCats, rtsProp, rtsUnion, rtsInter, rtsNot

  RtRxSet = ref object
    case kind: RtRxSetKind
    of rtsRange:
      lo, hi: int32
      fold: RtRxFold
    of rtsCats: cats: uint32            # one bit per Character/getType value
    of rtsProp:
      prop: RtRxProp
      caseless: bool                    # case properties then take any cased letter
    of rtsUnion, rtsInter: items: seq[RtRxSet]
    of rtsNot: inner: RtRxSet

  RtRxTestKind = enum rttOne, rttTwo, rttFoldU, rttDot, rttSet

  # A test of one character: the verdict for ASCII is worked out once.
  RtRxTest = object
    kind: RtRxTestKind
    a, b: int32                         # the character(s); for rttFoldU the folded one
    dotFlags: RtRxFlags
    cls: RtRxSet
    ascii: set[char]

  RtRxAssert = enum
    rtaBegin, rtaCaret, rtaCaretUnix, rtaDollar, rtaDollarMulti, rtaUnixDollar,
    rtaUnixDollarMulti, rtaEnd, rtaWordBound, rtaNotWordBound, rtaLastMatch

  RtRxLook = enum rtlAtomic, rtlAhead, rtlNotAhead, rtlBehind, rtlNotBehind

  RtRxMode = enum rtmGreedy, rtmLazy, rtmPossessive

  RtRxNodeKind = enum
    rtnEmpty, rtnTest, rtnSeq, rtnAlt, rtnGroup, rtnRepeat, rtnBackref, rtnAssert,
    rtnLook, rtnLineBreak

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
    rtoTest, rtoStar, rtoSplit, rtoJmp, rtoSave, rtoAssert, rtoBackref, rtoMark,
    rtoLoopBack, rtoRepInit, rtoRepCheck, rtoRepInc, rtoSub, rtoSucceed, rtoMatch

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
    leadStar: int                       # see rtRxLeadStar; -1: none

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
  of rtpDigit: rtIsAsciiDigit(c)
  of rtpSpace: c == 0x20 or (c >= 0x09 and c <= 0x0D)
  of rtpWord: rtIsAsciiWord(c)
  of rtpHSpace:
    c == 0x20 or c == 0x09 or c == 0xA0 or c == 0x1680 or c == 0x180E or
      (c >= 0x2000 and c <= 0x200A) or c == 0x202F or c == 0x205F or c == 0x3000
  of rtpVSpace: (c >= 0x0A and c <= 0x0D) or c == 0x85 or c == 0x2028 or c == 0x2029
  of rtpPosixLower: c >= int32('a') and c <= int32('z')
  of rtpPosixUpper: c >= int32('A') and c <= int32('Z')
  of rtpAscii: c >= 0 and c < 0x80
  of rtpAlpha: rtIsAsciiAlpha(c)
  of rtpAlnum: rtIsAsciiAlpha(c) or rtIsAsciiDigit(c)
  of rtpPunct: rtIsPosixPunct(c)
  of rtpGraph: c >= 0x21 and c <= 0x7E
  of rtpPrint: c >= 0x20 and c <= 0x7E
  of rtpBlank: c == 0x20 or c == 0x09
  of rtpCntrl: (c >= 0 and c < 0x20) or c == 0x7F
  of rtpXDigit:
    rtIsAsciiDigit(c) or (c >= int32('a') and c <= int32('f')) or (c >= int32('A') and c <= int32('F'))
  of rtpLower: rtCpIsLower(c)
  of rtpUpper: rtCpIsUpper(c)
  of rtpTitle: rtCpIsTitle(c)
  of rtpWhitespace: rtCpIsWhitespace(c)
  of rtpLetter: rtCpIsLetter(c)
  of rtpDecimal: rtCpIsDigit(c)
  of rtpLetterOrDigit: rtCpIsLetterOrDigit(c)
  of rtpAlphabetic: rtCpIsAlphabetic(c)
  of rtpIdeographic: rtCpIsIdeographic(c)
  of rtpSpaceChar: rtCpIsSpaceChar(c)
  of rtpIsoControl: rtCpIsISOControl(c)
  of rtpAll: true
  of rtpUnicodeWord:
    rtCpIsAlphabetic(c) or rtCpType(c) in {6, 8, 9, 23} or c == 0x200C or c == 0x200D
  of rtpUnicodePunct: rtCpType(c) in {20, 21, 22, 23, 24, 29, 30}
  of rtpUnicodeHexDigit:
    rtCpIsDigit(c) or (c >= int32('a') and c <= int32('f')) or (c >= int32('A') and c <= int32('F')) or
      (c >= 0xFF21 and c <= 0xFF26) or (c >= 0xFF41 and c <= 0xFF46)

proc rtInRange(lo, c, hi: int32): bool {.inline.} = lo <= c and c <= hi

proc rtSetHolds(s: RtRxSet, c: int32): bool =
  case s.kind
  of rtsRange:
    if rtInRange(s.lo, c, s.hi): return true
    case s.fold
    of rtxNone: false
    of rtxAscii:
      c < 0x80 and (rtInRange(s.lo, rtAsciiUpper(c), s.hi) or rtInRange(s.lo, rtAsciiLower(c), s.hi))
    of rtxUnicode:
      let up = rtCpToUpper(c)
      rtInRange(s.lo, up, s.hi) or rtInRange(s.lo, rtCpToLower(up), s.hi)
  of rtsCats: (s.cats and (1'u32 shl rtCpType(c))) != 0
  of rtsProp:
    if s.caseless and s.prop in {rtpLower, rtpUpper, rtpTitle, rtpPosixLower, rtpPosixUpper}:
      if s.prop in {rtpPosixLower, rtpPosixUpper}: rtIsAsciiAlpha(c)
      else: rtCpIsUpper(c) or rtCpIsLower(c) or rtCpIsTitle(c)
    else: rtPropHolds(s.prop, c)
  of rtsUnion:
    for item in s.items:
      if rtSetHolds(item, c): return true
    false
  of rtsInter:
    for item in s.items:
      if not rtSetHolds(item, c): return false
    true
  of rtsNot: not rtSetHolds(s.inner, c)

proc rtTestHolds(t: RtRxTest, c: int32): bool =
  case t.kind
  of rttOne: c == t.a
  of rttTwo: c == t.a or c == t.b
  of rttFoldU: c == t.a or rtCpToLower(rtCpToUpper(c)) == t.a
  of rttDot:
    if rtfDotAll in t.dotFlags: true
    elif rtfUnixLines in t.dotFlags: c != 0x0A
    else: not rtIsLineTerminator(c)
  of rttSet: rtSetHolds(t.cls, c)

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

proc rtRxAtEnd(p: RtRxParser): bool {.inline.} = p.i >= p.cps.len

proc rtRxSkipComments(p: var RtRxParser) =
  if rtfComments notin p.flags: return
  while p.i < p.cps.len:
    let c = p.cps[p.i]
    if c == 0x20 or (c >= 0x09 and c <= 0x0D):
      inc p.i
    elif c == int32('#'):
      while p.i < p.cps.len and not rtIsLineTerminator(p.cps[p.i]): inc p.i
    else: break

proc rtRxPeek(p: var RtRxParser): int32 =
  p.rtRxSkipComments()
  if p.i < p.cps.len: p.cps[p.i] else: -1

proc rtRxPeekRaw(p: RtRxParser, ahead = 0): int32 =
  if p.i + ahead < p.cps.len: p.cps[p.i + ahead] else: -1

proc rtRxAddTest(p: var RtRxParser, t: sink RtRxTest): RtRxNode =
  var t = t
  rtFinishTest(t)
  p.tests.add t
  RtRxNode(kind: rtnTest, test: p.tests.high)

proc rtRxFoldOf(flags: RtRxFlags): RtRxFold =
  if rtfCaseless notin flags: rtxNone
  elif rtfUnicodeCase in flags: rtxUnicode
  else: rtxAscii

# A literal character outside a class, as Java's single() makes it.
proc rtRxCharTest(flags: RtRxFlags, c: int32): RtRxTest =
  case rtRxFoldOf(flags)
  of rtxNone: RtRxTest(kind: rttOne, a: c)
  of rtxAscii:
    if rtIsAsciiAlpha(c): RtRxTest(kind: rttTwo, a: rtAsciiLower(c), b: rtAsciiUpper(c))
    else: RtRxTest(kind: rttOne, a: c)
  of rtxUnicode:
    if rtIsAsciiAlpha(c): RtRxTest(kind: rttTwo, a: rtAsciiLower(c), b: rtAsciiUpper(c))
    elif c >= 0x80: RtRxTest(kind: rttFoldU, a: rtCpToLower(rtCpToUpper(c)))
    else: RtRxTest(kind: rttOne, a: c)

proc rtRxRangeSet(lo, hi: int32, flags: RtRxFlags): RtRxSet =
  RtRxSet(kind: rtsRange, lo: lo, hi: hi, fold: rtRxFoldOf(flags))

proc rtRxPropSet(prop: RtRxProp, flags: RtRxFlags): RtRxSet =
  RtRxSet(kind: rtsProp, prop: prop, caseless: rtfCaseless in flags)

proc rtRxNotSet(s: RtRxSet): RtRxSet = RtRxSet(kind: rtsNot, inner: s)

proc rtRxCatsSet(cats: openArray[int]): RtRxSet =
  var bits = 0'u32
  for c in cats: bits = bits or (1'u32 shl c)
  RtRxSet(kind: rtsCats, cats: bits)

# ---------------------------------------------------------------- parser: properties

proc rtRxCategoryBits(name: string): (bool, seq[int]) =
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

proc rtRxPosixProp(name: string, found: var bool): RtRxProp =
  found = true
  case name
  of "Lower": rtpPosixLower
  of "Upper": rtpPosixUpper
  of "ASCII": rtpAscii
  of "Alpha": rtpAlpha
  of "Digit": rtpDigit
  of "Alnum": rtpAlnum
  of "Punct": rtpPunct
  of "Graph": rtpGraph
  of "Print": rtpPrint
  of "Blank": rtpBlank
  of "Cntrl": rtpCntrl
  of "XDigit": rtpXDigit
  of "Space": rtpSpace
  of "javaLowerCase": rtpLower
  of "javaUpperCase": rtpUpper
  of "javaTitleCase": rtpTitle
  of "javaWhitespace": rtpWhitespace
  of "javaLetter": rtpLetter
  of "javaDigit": rtpDecimal
  of "javaLetterOrDigit": rtpLetterOrDigit
  of "javaAlphabetic": rtpAlphabetic
  of "javaIdeographic": rtpIdeographic
  of "javaSpaceChar": rtpSpaceChar
  of "javaISOControl": rtpIsoControl
  of "all": rtpAll
  else:
    found = false
    rtpAll

proc rtAsciiUpperStr(s: string): string =
  result = s
  for ch in result.mitems:
    if ch in {'a'..'z'}: ch = char(ord(ch) - 32)

proc rtRxBinaryProp(name: string, found: var bool): RtRxProp =
  found = true
  case rtAsciiUpperStr(name)
  of "ALPHABETIC": rtpAlphabetic
  of "LETTER": rtpLetter
  of "IDEOGRAPHIC": rtpIdeographic
  of "LOWERCASE": rtpLower
  of "UPPERCASE": rtpUpper
  of "TITLECASE": rtpTitle
  of "WHITE_SPACE", "WHITESPACE": rtpWhitespace
  of "DIGIT": rtpDecimal
  of "CONTROL": rtpCntrl
  of "PUNCTUATION": rtpUnicodePunct
  of "HEX_DIGIT", "HEXDIGIT": rtpUnicodeHexDigit
  of "ALNUM": rtpLetterOrDigit
  of "WORD": rtpUnicodeWord
  else:
    found = false
    rtpAll

proc rtRxPropertySet(p: RtRxParser, name: string, index: int): RtRxSet =
  var found = false
  let posix = rtRxPosixProp(name, found)
  if found: return rtRxPropSet(posix, p.flags)
  var cat = name
  if cat.len > 2 and cat[0 .. 1] == "Is": cat = cat[2 .. ^1]
  for prefix in ["general_category=", "gc="]:
    if cat.len > prefix.len and cat[0 ..< prefix.len] == prefix: cat = cat[prefix.len .. ^1]
  let (isCat, bits) = rtRxCategoryBits(cat)
  if isCat:
    if rtfCaseless in p.flags and cat in ["Lu", "Ll", "Lt"]:
      return RtRxSet(kind: rtsProp, prop: rtpLower, caseless: true)
    return rtRxCatsSet(bits)
  if name == "L1" or name == "IsL1": return RtRxSet(kind: rtsRange, lo: 0, hi: 0xFF)
  if name.len > 2 and name[0 .. 1] == "Is":
    let bp = rtRxBinaryProp(name[2 .. ^1], found)
    if found: return rtRxPropSet(bp, p.flags)
  rtRxError(p, "Unknown character property name {" & name & "}", index)

# ---------------------------------------------------------------- parser: escapes

proc rtRxHexValue(c: int32): int =
  if c >= int32('0') and c <= int32('9'): int(c) - ord('0')
  elif c >= int32('a') and c <= int32('f'): int(c) - ord('a') + 10
  elif c >= int32('A') and c <= int32('F'): int(c) - ord('A') + 10
  else: -1

proc rtRxReadHex(p: var RtRxParser, n: int, what: string): int32 =
  var v = 0
  for _ in 0 ..< n:
    let h = rtRxHexValue(p.rtRxPeekRaw())
    if h < 0: rtRxError(p, what, p.i)
    v = v * 16 + h
    inc p.i
  int32(v)

type
  RtRxEscKind = enum rtqChar, rtqSet, rtqNode

  # What an escape stands for: one character, a class, or (outside classes)
  # an anchor, a back reference or a line break.
  RtRxEscape = object
    kind: RtRxEscKind
    c: int32
    cls: RtRxSet
    node: RtRxNode

proc rtRxEscChar(c: int32): RtRxEscape = RtRxEscape(kind: rtqChar, c: c)
proc rtRxEscSet(s: RtRxSet): RtRxEscape = RtRxEscape(kind: rtqSet, cls: s)
proc rtRxEscNode(n: RtRxNode): RtRxEscape = RtRxEscape(kind: rtqNode, node: n)

proc rtRxPredefined(p: RtRxParser, prop: RtRxProp, negate: bool): RtRxEscape =
  var s = RtRxSet(kind: rtsProp, prop: prop)
  if rtfUnicodeClass in p.flags:
    case prop
    of rtpDigit: s = RtRxSet(kind: rtsProp, prop: rtpDecimal)
    of rtpSpace: s = RtRxSet(kind: rtsProp, prop: rtpWhitespace)
    of rtpWord: s = RtRxSet(kind: rtsProp, prop: rtpUnicodeWord)
    else: discard
  rtRxEscSet(if negate: rtRxNotSet(s) else: s)

proc rtRxAssertNode(a: RtRxAssert): RtRxNode = RtRxNode(kind: rtnAssert, assertion: a)

proc rtRxParseBackrefNumber(p: var RtRxParser, first: int32): RtRxNode =
  var n = int(first) - ord('0')
  while rtIsAsciiDigit(p.rtRxPeekRaw()):
    let bigger = n * 10 + int(p.rtRxPeekRaw()) - ord('0')
    if bigger > p.groupCount: break
    n = bigger
    inc p.i
  RtRxNode(kind: rtnBackref, group: n, fold: rtRxFoldOf(p.flags))

proc rtRxParseGroupName(p: var RtRxParser): string =
  let start = p.i
  let c = p.rtRxPeekRaw()
  if not rtIsAsciiAlpha(c):
    rtRxError(p, "capturing group name does not start with a Latin letter", p.i)
  while rtIsAsciiAlpha(p.rtRxPeekRaw()) or rtIsAsciiDigit(p.rtRxPeekRaw()):
    result.rtU8Add p.rtRxPeekRaw()
    inc p.i
  if p.rtRxPeekRaw() != int32('>'):
    rtRxError(p, "named capturing group is missing trailing '>'", p.i)
  inc p.i
  discard start

# After the backslash. Inside a class, only characters and classes make sense.
proc rtRxParseEscape(p: var RtRxParser, inClass: bool): RtRxEscape =
  if p.rtRxAtEnd: rtRxError(p, "Unexpected internal error", p.i)
  let c = p.cps[p.i]
  inc p.i
  case char(if c < 128: c else: 0)
  of '0':
    let d1 = p.rtRxPeekRaw()
    if d1 < int32('0') or d1 > int32('7'): rtRxError(p, "Illegal octal escape sequence", p.i)
    var v = int(d1) - ord('0')
    inc p.i
    let d2 = p.rtRxPeekRaw()
    if d2 >= int32('0') and d2 <= int32('7'):
      v = v * 8 + int(d2) - ord('0')
      inc p.i
      let d3 = p.rtRxPeekRaw()
      if d3 >= int32('0') and d3 <= int32('7') and d1 <= int32('3'):
        v = v * 8 + int(d3) - ord('0')
        inc p.i
    rtRxEscChar(int32(v))
  of '1' .. '9':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(rtRxParseBackrefNumber(p, c))
  of 't': rtRxEscChar(0x09)
  of 'n': rtRxEscChar(0x0A)
  of 'r': rtRxEscChar(0x0D)
  of 'f': rtRxEscChar(0x0C)
  of 'a': rtRxEscChar(0x07)
  of 'e': rtRxEscChar(0x1B)
  of 'c':
    if p.rtRxAtEnd: rtRxError(p, "Illegal control escape sequence", p.i)
    let x = p.cps[p.i]
    inc p.i
    rtRxEscChar(x xor 64)
  of 'x':
    if p.rtRxPeekRaw() == int32('{'):
      inc p.i
      var v = 0
      var digits = 0
      while rtRxHexValue(p.rtRxPeekRaw()) >= 0:
        v = v * 16 + rtRxHexValue(p.rtRxPeekRaw())
        inc digits
        inc p.i
        if v > 0x10FFFF: rtRxError(p, "Hexadecimal codepoint is too big", p.i)
      if digits == 0 or p.rtRxPeekRaw() != int32('}'):
        rtRxError(p, "Unclosed hexadecimal escape sequence", p.i)
      inc p.i
      rtRxEscChar(int32(v))
    else:
      rtRxEscChar(rtRxReadHex(p, 2, "Illegal hexadecimal escape sequence"))
  of 'u':
    var v = rtRxReadHex(p, 4, "Illegal Unicode escape sequence")
    # A surrogate pair spelt as two escapes is one character.
    if v >= 0xD800 and v <= 0xDBFF and p.rtRxPeekRaw() == int32('\\') and p.rtRxPeekRaw(1) == int32('u'):
      let save = p.i
      p.i += 2
      let lo = rtRxReadHex(p, 4, "Illegal Unicode escape sequence")
      if lo >= 0xDC00 and lo <= 0xDFFF:
        v = 0x10000 + ((v - 0xD800) shl 10) + (lo - 0xDC00)
      else:
        p.i = save
    rtRxEscChar(v)
  of 'd': rtRxPredefined(p, rtpDigit, false)
  of 'D': rtRxPredefined(p, rtpDigit, true)
  of 's': rtRxPredefined(p, rtpSpace, false)
  of 'S': rtRxPredefined(p, rtpSpace, true)
  of 'w': rtRxPredefined(p, rtpWord, false)
  of 'W': rtRxPredefined(p, rtpWord, true)
  of 'h': rtRxEscSet(RtRxSet(kind: rtsProp, prop: rtpHSpace))
  of 'H': rtRxEscSet(rtRxNotSet(RtRxSet(kind: rtsProp, prop: rtpHSpace)))
  of 'v': rtRxEscSet(RtRxSet(kind: rtsProp, prop: rtpVSpace))
  of 'V': rtRxEscSet(rtRxNotSet(RtRxSet(kind: rtsProp, prop: rtpVSpace)))
  of 'p', 'P':
    let negate = c == int32('P')
    var name = ""
    if p.rtRxPeekRaw() == int32('{'):
      inc p.i
      while not p.rtRxAtEnd and p.rtRxPeekRaw() != int32('}'):
        name.rtU8Add p.rtRxPeekRaw()
        inc p.i
      if p.rtRxAtEnd: rtRxError(p, "Unclosed character family", p.i)
      inc p.i
    else:
      if p.rtRxAtEnd: rtRxError(p, "Illegal character family", p.i)
      name.rtU8Add p.rtRxPeekRaw()
      inc p.i
    let s = rtRxPropertySet(p, name, p.i - 1)
    rtRxEscSet(if negate: rtRxNotSet(s) else: s)
  of 'b':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    if p.rtRxPeekRaw() == int32('{') and p.rtRxPeekRaw(1) == int32('g') and p.rtRxPeekRaw(2) == int32('}'):
      rtRxError(p, "Unsupported \\b{g} boundary", p.i)
    rtRxEscNode(rtRxAssertNode(rtaWordBound))
  of 'B':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(rtRxAssertNode(rtaNotWordBound))
  of 'A':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(rtRxAssertNode(rtaBegin))
  of 'G':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(rtRxAssertNode(rtaLastMatch))
  of 'Z':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(rtRxAssertNode(if rtfUnixLines in p.flags: rtaUnixDollar else: rtaDollar))
  of 'z':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(rtRxAssertNode(rtaEnd))
  of 'R':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscNode(RtRxNode(kind: rtnLineBreak))
  of 'k':
    if inClass: rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    if p.rtRxPeekRaw() != int32('<'):
      rtRxError(p, "\\k is not followed by '<' for named capturing group", p.i)
    inc p.i
    let name = rtRxParseGroupName(p)
    for (n, g) in p.names:
      if n == name: return rtRxEscNode(RtRxNode(kind: rtnBackref, group: g, fold: rtRxFoldOf(p.flags)))
    rtRxError(p, "named capturing group <" & name & "> does not exist", p.i - 1)
  of 'X', 'N', 'g', 'i', 'j', 'l', 'm', 'o', 'q', 'y', 'C', 'E', 'F', 'I', 'J', 'K', 'L',
     'M', 'O', 'Q', 'T', 'U', 'Y':
    rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
  else:
    if (c >= int32('a') and c <= int32('z')) or (c >= int32('A') and c <= int32('Z')):
      rtRxError(p, "Illegal/unsupported escape sequence", p.i - 1)
    rtRxEscChar(c)

# ---------------------------------------------------------------- parser: classes

proc rtRxSingleInClass(c: int32, flags: RtRxFlags): RtRxSet =
  rtRxRangeSet(c, c, flags)

proc rtRxUnionOf(items: seq[RtRxSet]): RtRxSet =
  if items.len == 1: items[0] else: RtRxSet(kind: rtsUnion, items: items)

# After the '['. Java's classes nest ([a[b]]) and intersect ([a-z&&[^e]]).
proc rtRxParseClass(p: var RtRxParser): RtRxSet =
  let openAt = p.i - 1
  var negate = false
  if p.rtRxPeekRaw() == int32('^'):
    negate = true
    inc p.i
  var inter: seq[RtRxSet]        # finished operands of &&
  var items: seq[RtRxSet]        # the union being built
  var first = true
  while true:
    let c = p.rtRxPeek()
    if c < 0: rtRxError(p, "Unclosed character class", p.cps.len - 1)
    if c == int32(']') and not first:
      inc p.i
      break
    first = false
    if c == int32('[') :
      inc p.i
      items.add rtRxParseClass(p)
      continue
    if c == int32('&') and p.rtRxPeekRaw(1) == int32('&'):
      p.i += 2
      inter.add rtRxUnionOf(items)
      items = @[]
      continue
    var lo: int32
    if c == int32('\\'):
      inc p.i
      if p.rtRxPeekRaw() == int32('Q'):
        inc p.i
        while not p.rtRxAtEnd:
          if p.rtRxPeekRaw() == int32('\\') and p.rtRxPeekRaw(1) == int32('E'):
            p.i += 2
            break
          items.add rtRxSingleInClass(p.cps[p.i], p.flags)
          inc p.i
        continue
      let e = rtRxParseEscape(p, true)
      if e.kind == rtqSet:
        items.add e.cls
        continue
      lo = e.c
    else:
      lo = c
      inc p.i
    # A range lo-hi, unless the '-' ends the class or starts a nested one.
    if p.rtRxPeek() == int32('-') and p.rtRxPeekRaw(1) != int32(']') and p.rtRxPeekRaw(1) != int32('[') and
        p.rtRxPeekRaw(1) >= 0:
      inc p.i
      var hi: int32
      let h = p.rtRxPeek()
      if h == int32('\\'):
        inc p.i
        let e = rtRxParseEscape(p, true)
        if e.kind != rtqChar: rtRxError(p, "Illegal character range", p.i - 1)
        hi = e.c
      else:
        hi = h
        inc p.i
      if hi < lo: rtRxError(p, "Illegal character range", p.i - 1)
      items.add rtRxRangeSet(lo, hi, p.flags)
    else:
      items.add rtRxSingleInClass(lo, p.flags)
  discard openAt
  var whole: RtRxSet
  if inter.len > 0:
    inter.add rtRxUnionOf(items)
    var parts: seq[RtRxSet]
    for part in inter:
      # An empty side of && stands for nothing, as Java reads [a&&].
      if part.kind != rtsUnion or part.items.len > 0: parts.add part
    whole = (if parts.len == 1: parts[0] else: RtRxSet(kind: rtsInter, items: parts))
  else:
    whole = rtRxUnionOf(items)
  if negate: rtRxNotSet(whole) else: whole

# ---------------------------------------------------------------- parser: structure

proc rtRxParseAlternation(p: var RtRxParser): RtRxNode

proc rtRxParseFlags(p: var RtRxParser) =
  var on = true
  while not p.rtRxAtEnd:
    let c = p.cps[p.i]
    var f: RtRxFlag
    case char(if c < 128: c else: 0)
    of 'i': f = rtfCaseless
    of 'd': f = rtfUnixLines
    of 'm': f = rtfMultiline
    of 's': f = rtfDotAll
    of 'u': f = rtfUnicodeCase
    of 'x': f = rtfComments
    of 'U': f = rtfUnicodeClass
    of 'c':
      inc p.i
      continue
    of '-':
      on = false
      inc p.i
      continue
    else: return
    if on: p.flags.incl f else: p.flags.excl f
    if f == rtfUnicodeClass and on: p.flags.incl rtfUnicodeCase
    inc p.i

# After the '('.
proc rtRxParseGroup(p: var RtRxParser): RtRxNode =
  let saved = p.flags
  let openAt = p.i - 1
  var node: RtRxNode
  if p.rtRxPeekRaw() == int32('?'):
    inc p.i
    let c = p.rtRxPeekRaw()
    inc p.i
    case char(if c in 0'i32 .. 127'i32: c else: 0)
    of ':':
      node = rtRxParseAlternation(p)
    of '=', '!':
      node = RtRxNode(kind: rtnLook, look: (if c == int32('='): rtlAhead else: rtlNotAhead),
                      kids: @[rtRxParseAlternation(p)])
    of '>':
      node = RtRxNode(kind: rtnLook, look: rtlAtomic, kids: @[rtRxParseAlternation(p)])
    of '<':
      let d = p.rtRxPeekRaw()
      if d == int32('=') or d == int32('!'):
        inc p.i
        node = RtRxNode(kind: rtnLook, look: (if d == int32('='): rtlBehind else: rtlNotBehind),
                        kids: @[rtRxParseAlternation(p)])
      else:
        let nameAt = p.i
        let name = rtRxParseGroupName(p)
        for (n, _) in p.names:
          if n == name:
            rtRxError(p, "Named capturing group <" & name & "> is already defined", p.i - 1)
        inc p.groupCount
        let g = p.groupCount
        p.names.add (name, g)
        discard nameAt
        node = RtRxNode(kind: rtnGroup, group: g, kids: @[rtRxParseAlternation(p)])
    else:
      dec p.i
      rtRxParseFlags(p)
      let d = p.rtRxPeekRaw()
      inc p.i
      if d == int32(')'):
        return nil                      # the flags hold to the end of the enclosing group
      if d != int32(':'): rtRxError(p, "Unknown inline modifier", p.i - 1)
      node = rtRxParseAlternation(p)
  else:
    inc p.groupCount
    let g = p.groupCount
    node = RtRxNode(kind: rtnGroup, group: g, kids: @[rtRxParseAlternation(p)])
  if p.rtRxPeek() != int32(')'): rtRxError(p, "Unclosed group", p.cps.len)
  inc p.i
  discard openAt
  p.flags = saved
  node

proc rtRxParseCount(p: var RtRxParser, node: RtRxNode): RtRxNode =
  # At '{'.
  inc p.i
  if not rtIsAsciiDigit(p.rtRxPeekRaw()): rtRxError(p, "Illegal repetition", p.i)
  var lo = 0
  while rtIsAsciiDigit(p.rtRxPeekRaw()):
    lo = min(lo * 10 + int(p.rtRxPeekRaw()) - ord('0'), high(int32))
    inc p.i
  var hi = lo
  if p.rtRxPeekRaw() == int32(','):
    inc p.i
    if p.rtRxPeekRaw() == int32('}'):
      hi = rtRxUnbounded
    else:
      hi = 0
      while rtIsAsciiDigit(p.rtRxPeekRaw()):
        hi = min(hi * 10 + int(p.rtRxPeekRaw()) - ord('0'), high(int32))
        inc p.i
  if p.rtRxPeekRaw() != int32('}'): rtRxError(p, "Unclosed counted closure", p.i)
  inc p.i
  if hi != rtRxUnbounded and hi < lo: rtRxError(p, "Illegal repetition range", p.i - 1)
  RtRxNode(kind: rtnRepeat, kids: @[node], lo: lo, hi: hi)

proc rtRxParseQuantifier(p: var RtRxParser, node: RtRxNode): RtRxNode =
  var q: RtRxNode
  case p.rtRxPeek()
  of int32('*'):
    inc p.i
    q = RtRxNode(kind: rtnRepeat, kids: @[node], lo: 0, hi: rtRxUnbounded)
  of int32('+'):
    inc p.i
    q = RtRxNode(kind: rtnRepeat, kids: @[node], lo: 1, hi: rtRxUnbounded)
  of int32('?'):
    inc p.i
    q = RtRxNode(kind: rtnRepeat, kids: @[node], lo: 0, hi: 1)
  of int32('{'):
    q = rtRxParseCount(p, node)
  else:
    return node
  let m = p.rtRxPeek()
  if m == int32('?'):
    inc p.i
    q.mode = rtmLazy
  elif m == int32('+'):
    inc p.i
    q.mode = rtmPossessive
  q

proc rtRxParseSequence(p: var RtRxParser): RtRxNode =
  var kids: seq[RtRxNode]
  while true:
    let c = p.rtRxPeek()
    if c < 0 or c == int32('|') or c == int32(')'): break
    let at = p.i
    var atom: RtRxNode
    case char(if c < 128: c else: 0)
    of '(':
      inc p.i
      atom = rtRxParseGroup(p)
      if atom == nil: continue
    of '[':
      inc p.i
      let s = rtRxParseClass(p)
      atom = p.rtRxAddTest(RtRxTest(kind: rttSet, cls: s))
    of '.':
      inc p.i
      atom = p.rtRxAddTest(RtRxTest(kind: rttDot, dotFlags: p.flags))
    of '^':
      inc p.i
      atom = rtRxAssertNode(
        if rtfMultiline notin p.flags: rtaBegin
        elif rtfUnixLines in p.flags: rtaCaretUnix
        else: rtaCaret)
    of '$':
      inc p.i
      atom = rtRxAssertNode(
        if rtfUnixLines in p.flags:
          (if rtfMultiline in p.flags: rtaUnixDollarMulti else: rtaUnixDollar)
        else:
          (if rtfMultiline in p.flags: rtaDollarMulti else: rtaDollar))
    of '*', '+', '?':
      rtRxError(p, "Dangling meta character '" & char(c) & "'", at)
    of '{':
      # A count with nothing before it to repeat (at the start, after a
      # quantifier) repeats nothing, as Java reads x{2}{3}.
      atom = RtRxNode(kind: rtnEmpty)
    of '\\':
      inc p.i
      if p.rtRxPeekRaw() == int32('Q'):
        inc p.i
        while not p.rtRxAtEnd:
          if p.rtRxPeekRaw() == int32('\\') and p.rtRxPeekRaw(1) == int32('E'):
            p.i += 2
            break
          kids.add p.rtRxAddTest(rtRxCharTest(p.flags, p.cps[p.i]))
          inc p.i
        continue
      let e = rtRxParseEscape(p, false)
      case e.kind
      of rtqChar: atom = p.rtRxAddTest(rtRxCharTest(p.flags, e.c))
      of rtqSet: atom = p.rtRxAddTest(RtRxTest(kind: rttSet, cls: e.cls))
      of rtqNode: atom = e.node
    else:
      inc p.i
      atom = p.rtRxAddTest(rtRxCharTest(p.flags, c))
    kids.add rtRxParseQuantifier(p, atom)
  if kids.len == 1: kids[0] else: RtRxNode(kind: rtnSeq, kids: kids)

proc rtRxParseAlternation(p: var RtRxParser): RtRxNode =
  var alts = @[rtRxParseSequence(p)]
  while p.rtRxPeek() == int32('|'):
    inc p.i
    alts.add rtRxParseSequence(p)
  if alts.len == 1: alts[0] else: RtRxNode(kind: rtnAlt, kids: alts)

# ---------------------------------------------------------------- analysis

# The fewest and most characters a node can match (most < 0: no bound).
proc rtRxWidth(n: RtRxNode): (int, int) =
  case n.kind
  of rtnEmpty, rtnAssert, rtnLook: (0, 0)
  of rtnTest: (1, 1)
  of rtnLineBreak: (1, 2)
  of rtnBackref: (0, rtRxUnbounded)
  of rtnGroup: rtRxWidth(n.kids[0])
  of rtnSeq:
    var lo = 0
    var hi = 0
    for k in n.kids:
      let (a, b) = rtRxWidth(k)
      lo += a
      if hi >= 0: hi = (if b < 0: rtRxUnbounded else: hi + b)
    (lo, hi)
  of rtnAlt:
    var lo = high(int)
    var hi = 0
    for k in n.kids:
      let (a, b) = rtRxWidth(k)
      lo = min(lo, a)
      if hi >= 0: hi = (if b < 0: rtRxUnbounded else: max(hi, b))
    (lo, hi)
  of rtnRepeat:
    let (a, b) = rtRxWidth(n.kids[0])
    let lo = (if a > 0 and n.lo > high(int) div (a + 1): high(int32).int else: a * n.lo)
    var hi = rtRxUnbounded
    if b == 0: hi = 0
    elif b > 0 and n.hi >= 0: hi = b * n.hi
    (lo, hi)

# The bytes a match of n can start with, and whether n can match nothing.
proc rtRxFirstBytes(re: RtRegex, n: RtRxNode, bytes: var set[char]): bool =
  case n.kind
  of rtnEmpty, rtnAssert, rtnLook: true
  of rtnTest:
    let t = re.tests[n.test]
    bytes = bytes + t.ascii
    case t.kind
    of rttOne:
      if t.a >= 0x80:
        var u = ""
        u.rtU8Add t.a
        bytes.incl u[0]
    of rttTwo:
      for c in [t.a, t.b]:
        if c >= 0x80:
          var u = ""
          u.rtU8Add c
          bytes.incl u[0]
    else:
      bytes = bytes + {char(0x80) .. char(0xFF)}
    false
  of rtnLineBreak:
    bytes = bytes + {'\x0A' .. '\x0D', '\xC2', '\xE2'}
    false
  of rtnBackref:
    bytes = {char(0) .. char(255)}
    true
  of rtnGroup: rtRxFirstBytes(re, n.kids[0], bytes)
  of rtnSeq:
    for k in n.kids:
      if not rtRxFirstBytes(re, k, bytes): return false
    true
  of rtnAlt:
    var empty = false
    for k in n.kids:
      if rtRxFirstBytes(re, k, bytes): empty = true
    empty
  of rtnRepeat:
    rtRxFirstBytes(re, n.kids[0], bytes) or n.lo == 0

proc rtRxStartsAnchored(n: RtRxNode): bool =
  case n.kind
  of rtnAssert: n.assertion == rtaBegin
  of rtnSeq: n.kids.len > 0 and rtRxStartsAnchored(n.kids[0])
  of rtnGroup: rtRxStartsAnchored(n.kids[0])
  of rtnAlt:
    for k in n.kids:
      if not rtRxStartsAnchored(k): return false
    true
  else: false

# ---------------------------------------------------------------- compiler

proc rtRxEmit(re: RtRegex, op: RtRxOp, a = 0, b = 0, c = 0, d = 0, e = 0): int =
  re.prog.add RtRxInst(op: op, a: int32(a), b: int32(b), c: int32(c), d: int32(d), e: int32(e))
  re.prog.high

proc rtRxCompileNode(re: RtRegex, n: RtRxNode)

proc rtRxCompileSub(re: RtRegex, look: RtRxLook, body: RtRxNode) =
  let (lo, hi) = rtRxWidth(body)
  let at = re.rtRxEmit(rtoSub, ord(look), 0, 0, lo, hi)
  re.prog[at].b = int32(re.prog.len)
  rtRxCompileNode(re, body)
  discard re.rtRxEmit(rtoSucceed)
  re.prog[at].c = int32(re.prog.len)

proc rtRxCompileRepeat(re: RtRegex, n: RtRxNode) =
  let body = n.kids[0]
  if n.mode == rtmPossessive:
    let greedy = RtRxNode(kind: rtnRepeat, kids: n.kids, lo: n.lo, hi: n.hi, mode: rtmGreedy)
    rtRxCompileSub(re, rtlAtomic, greedy)
    return
  if body.kind == rtnTest:
    discard re.rtRxEmit(rtoStar, body.test, n.lo, n.hi, ord(n.mode))
    return
  if n.hi == 0: return
  let greedy = n.mode == rtmGreedy
  let canBeEmpty = rtRxWidth(body)[0] == 0
  if n.lo <= 1 and n.hi == 1:
    # x? : a choice; x{1} : x itself.
    if n.lo == 1:
      rtRxCompileNode(re, body)
      return
    let split = re.rtRxEmit(rtoSplit)
    let bodyAt = re.prog.len
    rtRxCompileNode(re, body)
    let exitAt = re.prog.len
    re.prog[split].a = int32(if greedy: bodyAt else: exitAt)
    re.prog[split].b = int32(if greedy: exitAt else: bodyAt)
    return
  if n.lo <= 1 and n.hi == rtRxUnbounded:
    # x* and x+ : the body, then a jump back while it advances.
    var split = -1
    if n.lo == 0: split = re.rtRxEmit(rtoSplit)
    let reg = (if canBeEmpty: re.regCount else: -1)
    if canBeEmpty: inc re.regCount
    let bodyAt = re.prog.len
    if canBeEmpty: discard re.rtRxEmit(rtoMark, reg)
    rtRxCompileNode(re, body)
    discard re.rtRxEmit(rtoLoopBack, reg, bodyAt, ord(greedy))
    let exitAt = re.prog.len
    if split >= 0:
      re.prog[split].a = int32(if greedy: bodyAt else: exitAt)
      re.prog[split].b = int32(if greedy: exitAt else: bodyAt)
    return
  # x{m,n} in general: a counter and a progress mark in two registers.
  let reg = re.regCount
  re.regCount += 2
  discard re.rtRxEmit(rtoRepInit, reg)
  let check = re.rtRxEmit(rtoRepCheck, reg, n.lo, n.hi, 0, ord(greedy))
  discard re.rtRxEmit(rtoMark, reg + 1)
  rtRxCompileNode(re, body)
  discard re.rtRxEmit(rtoRepInc, reg, check)
  re.prog[check].d = int32(re.prog.len)

proc rtRxCompileNode(re: RtRegex, n: RtRxNode) =
  case n.kind
  of rtnEmpty: discard
  of rtnTest: discard re.rtRxEmit(rtoTest, n.test)
  of rtnSeq:
    for k in n.kids: rtRxCompileNode(re, k)
  of rtnAlt:
    # split L1, next; L1: a; jmp end; next: split L2, ...; last alternative.
    var jumps: seq[int]
    for k in 0 ..< n.kids.len:
      if k < n.kids.high:
        let split = re.rtRxEmit(rtoSplit)
        re.prog[split].a = int32(re.prog.len)
        rtRxCompileNode(re, n.kids[k])
        jumps.add re.rtRxEmit(rtoJmp)
        re.prog[split].b = int32(re.prog.len)
      else:
        rtRxCompileNode(re, n.kids[k])
    for j in jumps: re.prog[j].a = int32(re.prog.len)
  of rtnGroup:
    discard re.rtRxEmit(rtoSave, 2 * n.group)
    rtRxCompileNode(re, n.kids[0])
    discard re.rtRxEmit(rtoSave, 2 * n.group + 1)
  of rtnRepeat: rtRxCompileRepeat(re, n)
  of rtnBackref: discard re.rtRxEmit(rtoBackref, n.group, ord(n.fold))
  of rtnAssert: discard re.rtRxEmit(rtoAssert, ord(n.assertion))
  of rtnLook: rtRxCompileSub(re, n.look, n.kids[0])
  of rtnLineBreak:
    # \R is (?>\r\n|[\n\x0B\f\r\x85\u2028\u2029]).
    var crlf = RtRxNode(kind: rtnSeq)
    for c in [0x0D'i32, 0x0A'i32]:
      var t = RtRxTest(kind: rttOne, a: c)
      rtFinishTest(t)
      re.tests.add t
      crlf.kids.add RtRxNode(kind: rtnTest, test: re.tests.high)
    var one = RtRxTest(kind: rttSet, cls: RtRxSet(kind: rtsProp, prop: rtpVSpace))
    rtFinishTest(one)
    re.tests.add one
    let alt = RtRxNode(kind: rtnAlt, kids: @[crlf, RtRxNode(kind: rtnTest, test: re.tests.high)])
    rtRxCompileSub(re, rtlAtomic, alt)

# The program's first real step, when it is an unbounded loop over one
# character test and nothing later can look back at the match's start (no
# back reference): then a failed attempt from i, whose loop ran to j, tried
# every continuation that an attempt from i+1 .. j would try, and the search
# goes on after j. That keeps \w+@ linear in the words it passes.
proc rtRxLeadStar(re: RtRegex): int =
  for ins in re.prog:
    if ins.op == rtoBackref: return -1
  var pc = 0
  while pc < re.prog.len and re.prog[pc].op == rtoSave: inc pc
  if pc < re.prog.len and re.prog[pc].op == rtoStar and re.prog[pc].c < 0: pc else: -1

## Compiles Java's pattern syntax; a malformed pattern raises the
## PatternSyntaxException that Java's Pattern.compile would, with its message.
proc rtRegexCompile*(source: string): RtRegex =
  var p = RtRxParser(src: source, cps: rtU8Decode(source))
  let tree = rtRxParseAlternation(p)
  if not p.rtRxAtEnd:
    # Only an unmatched ')' stops the top level early.
    rtRxError(p, "Unmatched closing ')'", p.i - 1)
  result = RtRegex(source: source, groupCount: p.groupCount, names: p.names, tests: p.tests)
  result.regCount = 2 * (p.groupCount + 1)
  discard result.rtRxEmit(rtoSave, 0)
  rtRxCompileNode(result, tree)
  discard result.rtRxEmit(rtoSave, 1)
  discard result.rtRxEmit(rtoMatch)
  var bytes: set[char]
  result.anyFirst = rtRxFirstBytes(result, tree, bytes)
  result.firstBytes = bytes
  result.anchored = rtRxStartsAnchored(tree)
  result.leadStar = rtRxLeadStar(result)

# ---------------------------------------------------------------- matcher

type
  RtRxEntryKind = enum rteBranch, rteRestore, rteStarBack, rteLazyStep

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

proc rtRxSetReg(m: var RtRxMachine, r: int, v: int) {.inline.} =
  m.stack.add RtRxEntry(kind: rteRestore, a: r, b: m.regs[r])
  m.regs[r] = v

# Drops the choice points above base, keeping the register restores so that
# backtracking past this point still undoes what the dropped part did.
proc rtRxCut(m: var RtRxMachine, base: int) =
  var w = base
  for r in base ..< m.stack.len:
    if m.stack[r].kind == rteRestore:
      m.stack[w] = m.stack[r]
      inc w
  m.stack.setLen(w)

proc rtRxIsWordAt(s: string, i: int): bool =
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

proc rtRxIsTerminatorAt(s: string, i: int, unix: bool): bool =
  var next = 0
  let c = rtU8At(s, i, next)
  if unix: c == 0x0A else: rtIsLineTerminator(c)

proc rtRxAssertHolds(a: RtRxAssert, s: string, i: int, m: RtRxMachine): bool =
  case a
  of rtaBegin: i == 0
  of rtaCaret, rtaCaretUnix:
    if i == s.len: return false         # Java: no line starts at the very end
    if i == 0: return true
    let unix = a == rtaCaretUnix
    let prev = rtU8Prev(s, i)
    if not rtRxIsTerminatorAt(s, prev, unix): return false
    not (not unix and s[prev] == '\r' and s[i] == '\n')
  of rtaDollar, rtaUnixDollar:
    if i == s.len: return true
    let unix = a == rtaUnixDollar
    if not unix and s[i] == '\r' and i + 2 == s.len and s[i + 1] == '\n': return true
    var next = 0
    discard rtU8At(s, i, next)
    if next != s.len or not rtRxIsTerminatorAt(s, i, unix): return false
    not (not unix and s[i] == '\n' and i > 0 and s[i - 1] == '\r')
  of rtaDollarMulti, rtaUnixDollarMulti:
    if i == s.len: return true
    let unix = a == rtaUnixDollarMulti
    if not rtRxIsTerminatorAt(s, i, unix): return false
    not (not unix and s[i] == '\n' and i > 0 and s[i - 1] == '\r')
  of rtaEnd: i == s.len
  of rtaWordBound, rtaNotWordBound:
    let left = i > 0 and rtRxIsWordAt(s, rtU8Prev(s, i))
    let right = i < s.len and rtRxIsWordAt(s, i)
    (left != right) == (a == rtaWordBound)
  of rtaLastMatch: i == m.lastMatch

proc rtRxBackrefEnd(re: RtRegex, m: RtRxMachine, s: string, i: int, group: int, fold: RtRxFold): int =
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
      of rtxNone: discard
      of rtxAscii: same = ca < 0x80 and cb < 0x80 and rtAsciiLower(ca) == rtAsciiLower(cb)
      of rtxUnicode:
        same = rtCpToUpper(ca) == rtCpToUpper(cb) or rtCpToLower(rtCpToUpper(ca)) == rtCpToLower(rtCpToUpper(cb))
    if not same: return -1
    a = na
    b = nb
  b

# Runs the program from pc at pos until rtoMatch, or rtoSucceed at `target`
# (any place when target < 0). Returns the end, or -1 with everything this
# run pushed undone.
proc rtRxRun(re: RtRegex, m: var RtRxMachine, s: string, startPc, startPos, target: int): int =
  let base = m.stack.len
  var pc = startPc
  var pos = startPos
  while true:
    var ok = true
    let ins = addr re.prog[pc]
    case ins.op
    of rtoTest:
      let n = rtTestStep(re.tests[ins.a], s, pos)
      if n < 0: ok = false
      else:
        pos = n
        inc pc
    of rtoStar:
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
      elif RtRxMode(ins.d) == rtmLazy:
        if hi < 0 or count < hi:
          m.stack.add RtRxEntry(kind: rteLazyStep, pc: int32(pc), a: p2, b: count)
        pos = p2
        inc pc
      else:
        let minPos = p2
        while hi < 0 or count < hi:
          let n = rtTestStep(t[], s, p2)
          if n < 0: break
          p2 = n
          inc count
        if p2 > minPos and RtRxMode(ins.d) == rtmGreedy:
          m.stack.add RtRxEntry(kind: rteStarBack, pc: int32(pc), a: p2, b: minPos)
        pos = p2
        inc pc
    of rtoSplit:
      m.stack.add RtRxEntry(kind: rteBranch, pc: ins.b, a: pos)
      pc = int(ins.a)
    of rtoJmp:
      pc = int(ins.a)
    of rtoSave:
      m.rtRxSetReg(int(ins.a), pos)
      inc pc
    of rtoAssert:
      if rtRxAssertHolds(RtRxAssert(ins.a), s, pos, m): inc pc
      else: ok = false
    of rtoBackref:
      let n = rtRxBackrefEnd(re, m, s, pos, int(ins.a), RtRxFold(ins.b))
      if n < 0: ok = false
      else:
        pos = n
        inc pc
    of rtoMark:
      m.rtRxSetReg(int(ins.a), pos)
      inc pc
    of rtoLoopBack:
      let reg = int(ins.a)
      if reg >= 0 and m.regs[reg] == pos:
        inc pc                          # an empty pass ends the loop
      elif ins.c == 1:
        m.stack.add RtRxEntry(kind: rteBranch, pc: int32(pc + 1), a: pos)
        pc = int(ins.b)
      else:
        m.stack.add RtRxEntry(kind: rteBranch, pc: ins.b, a: pos)
        inc pc
    of rtoRepInit:
      m.rtRxSetReg(int(ins.a), 0)
      inc pc
    of rtoRepCheck:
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
        m.stack.add RtRxEntry(kind: rteBranch, pc: int32(exitPc), a: pos)
        inc pc
      else:
        m.stack.add RtRxEntry(kind: rteBranch, pc: int32(pc + 1), a: pos)
        pc = exitPc
    of rtoRepInc:
      let reg = int(ins.a)
      m.rtRxSetReg(reg, m.regs[reg] + 1)
      pc = int(ins.b)
    of rtoSub:
      let look = RtRxLook(ins.a)
      let bodyPc = int(ins.b)
      let exitPc = int(ins.c)
      let mark = m.stack.len
      case look
      of rtlAtomic, rtlAhead:
        let r = rtRxRun(re, m, s, bodyPc, pos, -1)
        if r < 0: ok = false
        else:
          m.rtRxCut(mark)
          if look == rtlAtomic: pos = r
          pc = exitPc
      of rtlNotAhead:
        if rtRxRun(re, m, s, bodyPc, pos, -1) >= 0:
          # Java leaves the groups that the matched body set as they are.
          m.stack.setLen(mark)
          ok = false
        else:
          pc = exitPc
      of rtlBehind, rtlNotBehind:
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
            if rtRxRun(re, m, s, bodyPc, start, pos) >= 0:
              found = true
              break
            if start == 0 or (hi >= 0 and back >= hi): break
            start = rtU8Prev(s, start)
            inc back
        if found == (look == rtlBehind):
          if found: m.rtRxCut(mark)
          pc = exitPc
        else:
          if found: m.stack.setLen(mark)
          ok = false
    of rtoSucceed:
      if target < 0 or pos == target: return pos
      ok = false
    of rtoMatch:
      if not m.wholeInput or pos == s.len: return pos
      ok = false
    if ok: continue
    # Backtrack to the latest choice point of this run.
    var resumed = false
    while not resumed:
      if m.stack.len == base: return -1
      let e = m.stack.pop()
      case e.kind
      of rteRestore:
        m.regs[e.a] = e.b
      of rteBranch:
        pc = int(e.pc)
        pos = e.a
        resumed = true
      of rteStarBack:
        let p2 = rtU8Prev(s, e.a)
        if p2 > e.b:
          m.stack.add RtRxEntry(kind: rteStarBack, pc: e.pc, a: p2, b: e.b)
        pc = int(e.pc) + 1
        pos = p2
        resumed = true
      of rteLazyStep:
        let ins = re.prog[e.pc]
        let n = rtTestStep(re.tests[ins.a], s, e.a)
        if n >= 0:
          if ins.c < 0 or e.b + 1 < int(ins.c):
            m.stack.add RtRxEntry(kind: rteLazyStep, pc: e.pc, a: n, b: e.b + 1)
          pc = int(e.pc) + 1
          pos = n
          resumed = true

proc rtRxClearGroups(re: RtRegex, m: var RtRxMachine) =
  for k in 0 ..< 2 * (re.groupCount + 1): m.regs[k] = -1

# One attempt at `start`. The groups are cleared once per search, not per
# attempt: as in Java, a group that a failed attempt set inside a negative
# lookahead stays set for the next.
proc rtRxAttempt(re: RtRegex, m: var RtRxMachine, s: string, start: int, caps: var seq[int]): bool =
  m.stack.setLen(0)
  if rtRxRun(re, m, s, 0, start, -1) < 0: return false
  caps.setLen(2 * (re.groupCount + 1))
  for k in 0 ..< caps.len: caps[k] = m.regs[k]
  true

type
  ## A pattern with the working memory of its searches, kept from one
  ## search to the next: what successive finds over one string reuse.
  RtRegexMatcher* = object
    re*: RtRegex
    m: RtRxMachine
    caps*: seq[int]        # the last match's start and end, then each group's (-1: none)

proc rtRegexMatcher*(re: RtRegex): RtRegexMatcher =
  RtRegexMatcher(re: re, m: RtRxMachine(regs: newSeq[int](re.regCount)))

## Matcher.find from byte offset `start`: the first match at or after it,
## into mt.caps. lastMatch is where \G holds: the end of the previous match,
## or the start for a first search.
proc rtRegexFind*(mt: var RtRegexMatcher, s: string, start: int, lastMatch = -1): bool =
  let re = mt.re
  mt.m.wholeInput = false
  mt.m.lastMatch = (if lastMatch < 0: start else: lastMatch)
  rtRxClearGroups(re, mt.m)
  var i = start
  while i <= s.len:
    if re.anchored and i > 0: return false
    if not re.anyFirst:
      while i < s.len and s[i] notin re.firstBytes: inc i
      if i >= s.len: return false
    if rtRxAttempt(re, mt.m, s, i, mt.caps): return true
    if i >= s.len: break
    if re.leadStar >= 0:
      let t = addr re.tests[re.prog[re.leadStar].a]
      var j = i
      while true:
        let n = rtTestStep(t[], s, j)
        if n < 0: break
        j = n
      if j > i:
        if j >= s.len: break
        i = j
    var next = 0
    discard rtU8At(s, i, next)
    i = next
  false

## Matcher.matches (whole) or Matcher.lookingAt (a prefix), into mt.caps.
proc rtRegexMatchAt0*(mt: var RtRegexMatcher, s: string, whole: bool): bool =
  mt.m.wholeInput = whole
  mt.m.lastMatch = 0
  rtRxClearGroups(mt.re, mt.m)
  rtRxAttempt(mt.re, mt.m, s, 0, mt.caps)

proc rtRegexSearch*(re: RtRegex, s: string, start: int, caps: var seq[int], lastMatch = -1): bool =
  var mt = rtRegexMatcher(re)
  result = rtRegexFind(mt, s, start, lastMatch)
  if result: caps = mt.caps

proc rtRegexMatchesWhole*(re: RtRegex, s: string, caps: var seq[int]): bool =
  var mt = rtRegexMatcher(re)
  result = rtRegexMatchAt0(mt, s, true)
  if result: caps = mt.caps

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
  var mt = rtRegexMatcher(re)
  var index = 0
  var pos = 0
  var matched = false
  while pos <= s.len and rtRegexFind(mt, s, pos):
    let ms = mt.caps[0]
    let me = mt.caps[1]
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
  var mt = rtRegexMatcher(re)
  var pos = 0
  var copied = 0
  var lastEnd = -1
  while pos <= s.len and rtRegexFind(mt, s, pos, lastEnd):
    result.add s[copied ..< mt.caps[0]]
    rtRegexAddReplacement(re, result, s, mt.caps, repl)
    copied = mt.caps[1]
    lastEnd = copied
    pos = rtRegexNextStart(s, mt.caps[0], mt.caps[1])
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
