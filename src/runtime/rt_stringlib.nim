# Part of pellux_runtime.nim (joined to it by `include`): clojure.string,
# the pattern functions (re-pattern re-find re-matches re-seq re-matcher
# re-groups), format and printf, subs, and the methods of String that
# scripts call (.toUpperCase, .length, ...), over the host pieces rt_text,
# rt_regex and rt_format.

# What the JVM says a nil text argument of each of these failed to do, in
# the words of the Java code under each function.
const
  rtNilToString = "\"Object.toString()\" because \"s\" is null"
  rtNilLength = "\"java.lang.CharSequence.length()\" because \"s\" is null"
  rtNilMatched = "\"java.lang.CharSequence.length()\" because \"this.text\" is null"
  rtNilReversed = "\"java.lang.CharSequence.length()\" because \"seq\" is null"
  rtNilNeedle = "\"java.lang.CharSequence.toString()\" because \"s\" is null"
  rtNilSubstring = "\"String.substring(int)\" because \"s\" is null"
  rtNilPattern = "\"String.isEmpty()\" because \"this.pattern\" is null"

proc rtTextArg(v: RtVal, pos: RtPos, nilCall = ""): string =
  case v.kind
  of rtkString: v.str.s
  of rtkNil:
    rtThrow("NullPointerException",
            (if nilCall.len == 0: "Cannot invoke a String method on nil" else: "Cannot invoke " & nilCall), pos)
  else: rtCastError(v, "java.lang.CharSequence", pos)

# upper-case and its kind take any value by its text, but not nil.
proc rtNotNilText(v: RtVal, pos: RtPos): RtVal =
  if v.kind == rtkNil: rtThrow("NullPointerException", "Cannot invoke " & rtNilToString, pos)
  v

# A pattern value's matcher program, compiled at its first use and kept.
proc rtPatternOf(v: RtVal, pos: RtPos): RtRegex =
  if v.kind != rtkRegex: rtCastError(v, "java.util.regex.Pattern", pos)
  if v.re.compiled == nil:
    rtAtCall(pos):
      v.re.compiled = rtRegexCompile(v.re.source)
  v.re.compiled

proc rtRePattern*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/re-pattern", pos)
  if args[0].kind == rtkRegex: return args[0]
  result = rtRegex(rtTextArg(args[0], pos, rtNilPattern))
  discard rtPatternOf(result, pos)

# A match as re-find gives it: the text, or a vector of the text and each
# group (nil for a group that took no part).
proc rtMatchValue(re: RtRegex, s: string, caps: seq[int]): RtVal =
  proc group(g: int): RtVal =
    if caps[2 * g] < 0: rtNil else: rtStr(s[caps[2 * g] ..< caps[2 * g + 1]])
  if re.groupCount == 0: return group(0)
  var items = newSeq[RtVal](re.groupCount + 1)
  for g in 0 .. re.groupCount: items[g] = group(g)
  rtMakeVector(items)

# A java.util.regex.Matcher as re-matcher makes it: each re-find on it
# finds the next match, which re-groups then gives.
type RtMatcherObj = ref object of RtObject
  mt: RtRegexMatcher
  text: string
  at: int                               # where the next search starts; past the end once one failed
  lastEnd: int
  matched: bool

method rtObjClass(o: RtMatcherObj): string {.locks: "unknown".} = "java.util.regex.Matcher"

proc rtReMatcher*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/re-matcher", pos)
  let re = rtPatternOf(args[0], pos)
  let m = RtMatcherObj(mt: rtRegexMatcher(re), text: rtTextArg(args[1], pos, rtNilMatched), lastEnd: -1)
  RtVal(kind: rtkObject, obj: m)

proc rtMatcherOf(v: RtVal, pos: RtPos): RtMatcherObj =
  if v.kind != rtkObject or not (v.obj of RtMatcherObj): rtCastError(v, "java.util.regex.Matcher", pos)
  RtMatcherObj(v.obj)

proc rtMatcherFind(m: RtMatcherObj): bool =
  m.matched = m.at <= m.text.len and rtRegexFind(m.mt, m.text, m.at, m.lastEnd)
  if m.matched:
    m.lastEnd = m.mt.caps[1]
    m.at = rtRegexNextStart(m.text, m.mt.caps[0], m.mt.caps[1])
  else:
    m.at = m.text.len + 1
  m.matched

proc rtReGroups*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/re-groups", pos)
  let m = rtMatcherOf(args[0], pos)
  if not m.matched: rtThrow("IllegalStateException", "No match found", pos)
  rtMatchValue(m.mt.re, m.text, m.mt.caps)

proc rtReFind*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.core/re-find", pos)
  if args.len == 1:
    let m = rtMatcherOf(args[0], pos)
    return (if rtMatcherFind(m): rtMatchValue(m.mt.re, m.text, m.mt.caps) else: rtNil)
  let re = rtPatternOf(args[0], pos)
  let s = rtTextArg(args[1], pos, rtNilMatched)
  var caps: seq[int]
  if rtRegexSearch(re, s, 0, caps): rtMatchValue(re, s, caps) else: rtNil

proc rtReMatches*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/re-matches", pos)
  let re = rtPatternOf(args[0], pos)
  let s = rtTextArg(args[1], pos, rtNilMatched)
  var caps: seq[int]
  if rtRegexMatchesWhole(re, s, caps): rtMatchValue(re, s, caps) else: rtNil

# Each match in turn, with its capture offsets.
iterator rtMatches(re: RtRegex, s: string): seq[int] =
  var mt = rtRegexMatcher(re)
  var at = 0
  var lastEnd = -1
  while at <= s.len and rtRegexFind(mt, s, at, lastEnd):
    yield mt.caps
    lastEnd = mt.caps[1]
    at = rtRegexNextStart(s, mt.caps[0], mt.caps[1])

proc rtReSeq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, "clojure.core/re-seq", pos)
  let re = rtPatternOf(args[0], pos)
  let s = rtTextArg(args[1], pos, rtNilMatched)
  var items: seq[RtVal]
  for caps in rtMatches(re, s): items.add rtMatchValue(re, s, caps)
  rtArrSeq(items, raoOther)

# ---------------------------------------------------------------- clojure.string

template rtStrFn(nimName: untyped, name: string, lo, hi: int, body: untyped) =
  proc nimName*(args {.inject.}: openArray[RtVal], pos {.inject.}: RtPos): RtVal =
    rtLibArgs(args, lo, hi, "clojure.string/" & name, pos)
    rtAtCall(pos):
      result = body

proc rtJoinItemsText(sep: string, coll: RtVal, pos: RtPos): string =
  rtNeedSeqable(coll, pos)
  var first = true
  for x in rtItems(coll):
    if not first: result.add sep
    first = false
    rtAddStr(result, x)

rtStrFn(rtStrJoin, "join", 1, 2):
  if args.len == 1: rtStr(rtJoinItemsText("", args[0], pos))
  else: rtStr(rtJoinItemsText(rtToStr(args[0]), args[1], pos))

proc rtPieces(pieces: seq[string]): RtVal =
  var items = newSeq[RtVal](pieces.len)
  for k in 0 ..< pieces.len: items[k] = rtStr(pieces[k])
  rtMakeVector(items)

rtStrFn(rtStrSplit, "split", 2, 3):
  let limit = (if args.len == 3: int(rtIndexOf(args[2], pos)) else: 0)
  if args[1].kind == rtkNil:
    rtThrow("NullPointerException",
            "Cannot invoke \"java.util.regex.Pattern.split(java.lang.CharSequence)\" because \"re\" is null", pos)
  rtPieces(rtRegexSplit(rtPatternOf(args[1], pos), rtTextArg(args[0], pos, rtNilMatched), limit))

rtStrFn(rtStrSplitLines, "split-lines", 1, 1):
  rtPieces(rtRegexSplit(rtRegexCompile("\\r?\\n"), rtTextArg(args[0], pos, rtNilMatched), 0))

rtStrFn(rtStrUpperCase, "upper-case", 1, 1): rtStr(rtStrUpper(rtToStr(rtNotNilText(args[0], pos))))
rtStrFn(rtStrLowerCase, "lower-case", 1, 1): rtStr(rtStrLower(rtToStr(rtNotNilText(args[0], pos))))
rtStrFn(rtStrCapitalize, "capitalize", 1, 1): rtStr(rtCapitalize(rtToStr(rtNotNilText(args[0], pos))))
rtStrFn(rtStrTrim, "trim", 1, 1): rtStr(rtTrimWhitespace(rtTextArg(args[0], pos, rtNilLength), true, true))
rtStrFn(rtStrTriml, "triml", 1, 1): rtStr(rtTrimWhitespace(rtTextArg(args[0], pos, rtNilLength), true, false))
rtStrFn(rtStrTrimr, "trimr", 1, 1): rtStr(rtTrimWhitespace(rtTextArg(args[0], pos, rtNilLength), false, true))
rtStrFn(rtStrTrimNewline, "trim-newline", 1, 1): rtStr(rtTrimNewline(rtTextArg(args[0], pos, rtNilLength)))
rtStrFn(rtStrIsBlank, "blank?", 1, 1):
  rtBool(args[0].kind == rtkNil or rtIsBlankText(rtTextArg(args[0], pos)))
rtStrFn(rtStrReverse, "reverse", 1, 1): rtStr(rtReverseText(rtTextArg(args[0], pos, rtNilReversed)))

proc rtNeedleText(v: RtVal, pos: RtPos): string =
  if v.kind == rtkChar:
    rtAddUtf8(result, v.c)
  else:
    result = rtTextArg(v, pos, rtNilNeedle)

rtStrFn(rtStrIncludes, "includes?", 2, 2):
  rtBool(rtJavaIndexOf(rtTextArg(args[0], pos, rtNilToString), rtNeedleText(args[1], pos)) >= 0)
rtStrFn(rtStrStartsWith, "starts-with?", 2, 2):
  let s = rtTextArg(args[0], pos, rtNilToString)
  let p = rtTextArg(args[1], pos)
  rtBool(s.len >= p.len and s[0 ..< p.len] == p)
rtStrFn(rtStrEndsWith, "ends-with?", 2, 2):
  let s = rtTextArg(args[0], pos, rtNilToString)
  let p = rtTextArg(args[1], pos)
  rtBool(s.len >= p.len and s[s.len - p.len .. ^1] == p)

proc rtIndexResult(i: int): RtVal = (if i < 0: rtNil else: rtInt(i))

rtStrFn(rtStrIndexOf, "index-of", 2, 3):
  let start = (if args.len == 3: int(rtIndexOf(args[2], pos)) else: 0)
  rtIndexResult(rtJavaIndexOf(rtTextArg(args[0], pos, rtNilToString), rtNeedleText(args[1], pos), start))
rtStrFn(rtStrLastIndexOf, "last-index-of", 2, 3):
  let start = (if args.len == 3: int(rtIndexOf(args[2], pos)) else: high(int))
  rtIndexResult(rtJavaLastIndexOf(rtTextArg(args[0], pos, rtNilToString), rtNeedleText(args[1], pos), start))

# replace and replace-first: a string or a character stands for itself; a
# pattern's replacement is a string with $1 and ${name}, or a function of
# the match (as re-find gives it) whose text goes in as it is.
proc rtReplaceWith(s: string, match, repl: RtVal, all: bool, pos: RtPos): string =
  case match.kind
  of rtkString, rtkChar:
    let target = rtNeedleText(match, pos)
    let by = (if repl.kind == rtkChar: rtNeedleText(repl, pos) else: rtTextArg(repl, pos))
    return (if all: rtReplaceText(s, target, by) else: rtReplaceFirstText(s, target, by))
  of rtkRegex:
    let re = rtPatternOf(match, pos)
    if repl.kind == rtkString: return rtRegexReplace(re, s, repl.str.s, all)
    var at = 0
    for caps in rtMatches(re, s):
      result.add s[at ..< caps[0]]
      rtAddStr(result, rtCall(repl, [rtMatchValue(re, s, caps)], pos))
      at = caps[1]
      if not all: break
    result.add s[at .. ^1]
  else:
    rtThrow("IllegalArgumentException", "Invalid match arg: " & rtToStr(match), pos)

rtStrFn(rtStrReplace, "replace", 3, 3):
  rtStr(rtReplaceWith(rtTextArg(args[0], pos, rtNilToString), args[1], args[2], true, pos))
rtStrFn(rtStrReplaceFirst, "replace-first", 3, 3):
  rtStr(rtReplaceWith(rtTextArg(args[0], pos, rtNilToString), args[1], args[2], false, pos))

rtStrFn(rtStrEscape, "escape", 2, 2):
  let s = rtTextArg(args[0], pos, rtNilLength)
  var buf = ""
  for k in 0 ..< rtUnitLen(s):
    let c = rtJavaCharAt(s, k)
    let r = rtCall(args[1], [rtChar(int(c))], pos)
    if r.kind == rtkNil: rtAddUtf8(buf, c) else: rtAddStr(buf, r)
  rtStr(buf)

# ---------------------------------------------------------------- str, subs, format

proc rtSubs*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 3, "clojure.core/subs", pos)
  let s = rtTextArg(args[0], pos, rtNilSubstring)
  let a = int(rtIndexOf(args[1], pos))
  let b = (if args.len == 3: int(rtIndexOf(args[2], pos)) else: rtUnitLen(s))
  rtAtCall(pos):
    result = rtStr(rtJavaSubstring(s, a, b))

proc rtFmtArgOf(v: RtVal): RtFmtArg =
  case v.kind
  of rtkNil: RtFmtArg(kind: rtfaNil, text: "null")
  of rtkBool: RtFmtArg(kind: rtfaBool, b: v.b, text: $v.b, className: "java.lang.Boolean")
  of rtkInt: RtFmtArg(kind: rtfaLong, i: v.i, text: $v.i, className: "java.lang.Long")
  of rtkFloat: RtFmtArg(kind: rtfaDouble, f: v.f, text: rtToStr(v), className: "java.lang.Double")
  of rtkBig: RtFmtArg(kind: rtfaBigInteger, text: rtbToString(v.big.val), className: "clojure.lang.BigInt")
  of rtkDecimal: RtFmtArg(kind: rtfaDecimal, text: rtToStr(v), className: "java.math.BigDecimal")
  of rtkString: RtFmtArg(kind: rtfaString, text: v.str.s, className: "java.lang.String")
  of rtkChar:
    var t = ""
    rtAddUtf8(t, v.c)
    RtFmtArg(kind: rtfaChar, c: v.c, text: t, className: "java.lang.Character")
  else:
    RtFmtArg(kind: rtfaOther, text: rtToStr(v), className: rtClassName(v), hash: cast[int32](rtHashOf(v)))

proc rtFormatText(args: openArray[RtVal], name: string, pos: RtPos): string =
  rtLibArgs(args, 1, -1, name, pos)
  var fargs = newSeq[RtFmtArg](args.len - 1)
  for k in 1 ..< args.len: fargs[k - 1] = rtFmtArgOf(args[k])
  rtAtCall(pos):
    result = rtJavaFormat(rtTextArg(args[0], pos), fargs)

proc rtFormat*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtStr(rtFormatText(args, "clojure.core/format", pos))

proc rtPrintf*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtWriteOut(rtFormatText(args, "clojure.core/printf", pos), pos)
  rtNil

# ---------------------------------------------------------------- String's methods

template rtMethod(nimName: untyped, name: string, lo, hi: int, body: untyped) =
  proc nimName*(args {.inject.}: openArray[RtVal], pos {.inject.}: RtPos): RtVal =
    if args[0].kind == rtkNil: rtNilTarget(pos)
    if args[0].kind != rtkString or args.len < lo + 1 or (hi >= 0 and args.len > hi + 1): rtNoMethod(name, args, pos)
    let s {.inject.} = args[0].str.s
    rtAtCall(pos):
      result = body

rtMethod(rtMToUpperCase, "toUpperCase", 0, 0): rtStr(rtStrUpper(s))
rtMethod(rtMToLowerCase, "toLowerCase", 0, 0): rtStr(rtStrLower(s))
rtMethod(rtMLength, "length", 0, 0): rtInt(rtUnitLen(s))
rtMethod(rtMCharAt, "charAt", 1, 1): rtChar(int(rtJavaCharAt(s, int(rtIndexOf(args[1], pos)))))
rtMethod(rtMSubstring, "substring", 1, 2):
  let a = int(rtIndexOf(args[1], pos))
  rtStr(rtJavaSubstring(s, a, (if args.len == 3: int(rtIndexOf(args[2], pos)) else: rtUnitLen(s))))
# String.indexOf(int ch) takes a character's code as well as the
# character.
proc rtMethodNeedle(v: RtVal, pos: RtPos): string =
  if v.kind == rtkInt and v.i >= 0 and v.i <= 0x10FFFF:
    rtU8Add(result, int32(v.i))
  else:
    result = rtNeedleText(v, pos)

rtMethod(rtMIndexOf, "indexOf", 1, 2):
  rtInt(rtJavaIndexOf(s, rtMethodNeedle(args[1], pos), (if args.len == 3: int(rtIndexOf(args[2], pos)) else: 0)))
rtMethod(rtMLastIndexOf, "lastIndexOf", 1, 1): rtInt(rtJavaLastIndexOf(s, rtMethodNeedle(args[1], pos)))
rtMethod(rtMContains, "contains", 1, 1): rtBool(rtJavaIndexOf(s, rtTextArg(args[1], pos)) >= 0)
rtMethod(rtMStartsWith, "startsWith", 1, 1):
  let p = rtTextArg(args[1], pos)
  rtBool(s.len >= p.len and s[0 ..< p.len] == p)
rtMethod(rtMEndsWith, "endsWith", 1, 1):
  let p = rtTextArg(args[1], pos)
  rtBool(s.len >= p.len and s[s.len - p.len .. ^1] == p)
rtMethod(rtMTrim, "trim", 0, 0): rtStr(rtJavaTrim(s))
rtMethod(rtMStrip, "strip", 0, 0): rtStr(rtTrimWhitespace(s, true, true))
rtMethod(rtMIsEmpty, "isEmpty", 0, 0): rtBool(s.len == 0)
rtMethod(rtMIsBlank, "isBlank", 0, 0): rtBool(rtIsBlankText(s))
rtMethod(rtMSplit, "split", 1, 2):
  var pieces = rtRegexSplit(rtRegexCompile(rtTextArg(args[1], pos)), s,
                            (if args.len == 3: int(rtIndexOf(args[2], pos)) else: 0))
  rtPieces(pieces)
rtMethod(rtMReplace, "replace", 2, 2):
  rtStr(rtReplaceText(s, rtNeedleText(args[1], pos), rtNeedleText(args[2], pos)))
rtMethod(rtMEqualsIgnoreCase, "equalsIgnoreCase", 1, 1):
  rtBool(args[1].kind == rtkString and rtEqualsIgnoreCase(s, args[1].str.s))
rtMethod(rtMConcat, "concat", 1, 1): rtStr(s & rtTextArg(args[1], pos))

# .equals and .toString take any value.
proc rtMEquals*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, ".equals", pos)
  let a = args[0]
  let b = args[1]
  if a.kind == rtkNil: rtNilTarget(pos)
  # Object.equals: numbers of different classes are never equal.
  if rtNumeric(a) or rtNumeric(b): return rtBool(a.kind == b.kind and rtEquiv(a, b))
  rtBool(rtEquiv(a, b))
