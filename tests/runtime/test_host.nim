## Checks the runtime's host pieces (patterns, Java's Formatter, number
## parsing, Math, Character) against the rows of host_cases.edn, which
## check_host_cases.clj confirms with clojure. Each row's form is a call of
## one Clojure function on literal arguments; this file maps each function
## it uses onto the piece that implements it.

import std/strutils
import host_table

include rt_unicode_tables, rt_host_errors, rt_chars, rt_regex, rt_format, rt_host_numbers, rt_text

const casesText = staticRead("host_cases.edn")

proc fail(msg: string) {.noreturn.} = raise newException(ValueError, msg)

proc strArg(v: H): string =
  if v.kind != hStr: fail("expected a string, got " & $v)
  v.s

proc patternArg(v: H): RtRegex =
  if v.kind != hRegex: fail("expected a pattern, got " & $v)
  rtRegexCompile(v.s)

proc matchValue(re: RtRegex, s: string, caps: seq[int]): H =
  proc group(g: int): H =
    if caps[2 * g] < 0: hNilV() else: hStrV(s[caps[2 * g] ..< caps[2 * g + 1]])
  if re.groupCount == 0: return group(0)
  result = H(kind: hVec)
  for g in 0 .. re.groupCount: result.items.add group(g)

# What the runtime will hand the formatter for each kind of value.
proc fmtArg(v: H): RtFmtArg =
  case v.kind
  of hNil: RtFmtArg(kind: rtfaNil)
  of hBool: RtFmtArg(kind: rtfaBool, b: v.b, text: $v.b, className: "java.lang.Boolean")
  of hInt: RtFmtArg(kind: rtfaLong, i: v.i, text: $v.i, className: "java.lang.Long")
  of hFloat: RtFmtArg(kind: rtfaDouble, f: v.f, className: "java.lang.Double")
  of hStr: RtFmtArg(kind: rtfaString, text: v.s, className: "java.lang.String")
  of hChar:
    var t = ""
    t.rtU8Add v.c
    RtFmtArg(kind: rtfaChar, c: v.c, text: t, className: "java.lang.Character")
  of hKw: RtFmtArg(kind: rtfaOther, text: ":" & v.s, className: "clojure.lang.Keyword")
  of hList:
    # (biginteger n) and (bigdec "text"), as evalForm leaves them.
    if v.items[0].s == "biginteger":
      RtFmtArg(kind: rtfaBigInteger, text: $v.items[1].i, className: "java.math.BigInteger")
    else:
      RtFmtArg(kind: rtfaDecimal, text: v.items[1].s, className: "java.math.BigDecimal")
  else: fail("no format argument for " & $v)

proc hostNum(v: H): RtHostNum =
  case v.kind
  of hInt: rtHostLong(v.i)
  of hFloat: rtHostDouble(v.f)
  of hList:
    # (/ 1 4) stands for a ratio: a Number that is neither long nor double.
    if v.items[0].s != "/": fail("not a number: " & $v)
    RtHostNum(kind: rthnOther, f: float64(v.items[1].i) / float64(v.items[2].i))
  else: fail("not a number: " & $v)

proc fromHostNum(n: RtHostNum): H =
  if n.kind == rthnLong: hIntV(n.i) else: hFloatV(n.f)

proc codePoint(v: H): int32 =
  if v.kind == hChar: v.c
  elif v.kind == hInt: int32(v.i)
  else: fail("not a character: " & $v)

proc evalForm(form: H): H

proc call(name: string, args: seq[H]): H =
  case name
  of "re-pattern":
    let source = strArg(args[0])
    discard rtRegexCompile(source)
    result = H(kind: hRegex, s: source)
  of "re-find", "re-matches":
    let re = patternArg(args[0])
    let s = strArg(args[1])
    var caps: seq[int]
    let found =
      if name == "re-find": rtRegexSearch(re, s, 0, caps)
      else: rtRegexMatchesWhole(re, s, caps)
    result = (if found: matchValue(re, s, caps) else: hNilV())
  of "re-seq":
    let re = patternArg(args[0])
    let s = strArg(args[1])
    var mt = rtRegexMatcher(re)
    var pos = 0
    var lastEnd = -1
    result = H(kind: hList)
    while pos <= s.len and rtRegexFind(mt, s, pos, lastEnd):
      result.items.add matchValue(re, s, mt.caps)
      lastEnd = mt.caps[1]
      pos = rtRegexNextStart(s, mt.caps[0], mt.caps[1])
    if result.items.len == 0: result = hNilV()
  of "str/split":
    let limit = (if args.len > 2: int(args[2].i) else: 0)
    result = H(kind: hVec)
    for piece in rtRegexSplit(patternArg(args[1]), strArg(args[0]), limit):
      result.items.add hStrV(piece)
  of "str/replace", "str/replace-first":
    if args[1].kind == hStr:
      let lit = (if name == "str/replace": rtReplaceText(strArg(args[0]), args[1].s, strArg(args[2]))
                 else: rtReplaceFirstText(strArg(args[0]), args[1].s, strArg(args[2])))
      return hStrV(lit)
    result = hStrV(rtRegexReplace(patternArg(args[1]), strArg(args[0]), strArg(args[2]),
                                  name == "str/replace"))
  of "format":
    var fargs: seq[RtFmtArg]
    for k in 1 ..< args.len: fargs.add fmtArg(args[k])
    result = hStrV(rtJavaFormat(strArg(args[0]), fargs))
  of "parse-long":
    let text = strArg(args[0])
    try: result = hIntV(rtJavaParseInteger(text, 10, low(int64), high(int64)))
    except RtHostError: result = hNilV()
  of "parse-double":
    let text = strArg(args[0])
    try: result = hFloatV(rtJavaParseDouble(text))
    except RtHostError: result = hNilV()
  of "parse-boolean":
    let b = rtParseBooleanText(strArg(args[0]))
    result = (if b < 0: hNilV() else: hBoolV(b == 1))
  of "Long/parseLong", "Integer/parseInt":
    let radix = (if args.len > 1: int(args[1].i) else: 10)
    let (lo, hi) = (if name == "Long/parseLong": (low(int64), high(int64)) else: (-2147483648'i64, 2147483647'i64))
    result = hIntV(rtJavaParseInteger(strArg(args[0]), radix, lo, hi))
  of "Double/parseDouble":
    result = hFloatV(rtJavaParseDouble(strArg(args[0])))
  of "Character/isDigit": result = hBoolV(rtCpIsDigit(codePoint(args[0])))
  of "Character/isLetter": result = hBoolV(rtCpIsLetter(codePoint(args[0])))
  of "Character/isLetterOrDigit": result = hBoolV(rtCpIsLetterOrDigit(codePoint(args[0])))
  of "Character/isUpperCase": result = hBoolV(rtCpIsUpper(codePoint(args[0])))
  of "Character/isLowerCase": result = hBoolV(rtCpIsLower(codePoint(args[0])))
  of "Character/isWhitespace": result = hBoolV(rtCpIsWhitespace(codePoint(args[0])))
  of "Character/isAlphabetic": result = hBoolV(rtCpIsAlphabetic(codePoint(args[0])))
  of "Character/isSpaceChar": result = hBoolV(rtCpIsSpaceChar(codePoint(args[0])))
  of "Character/getType": result = hIntV(rtCpType(codePoint(args[0])))
  of "Character/digit": result = hIntV(rtCpDigit(codePoint(args[0]), int(args[1].i)))
  of "Character/toUpperCase", "Character/toLowerCase":
    let c = codePoint(args[0])
    let m = (if name == "Character/toUpperCase": rtCpToUpper(c) else: rtCpToLower(c))
    result = (if args[0].kind == hChar: hCharV(m) else: hIntV(m))
  of "subs", ".substring":
    let t = strArg(args[0])
    let b = (if args.len > 2: int(args[2].i) else: rtUnitLen(t))
    result = hStrV(rtJavaSubstring(t, int(args[1].i), b))
  of ".charAt": result = hCharV(rtJavaCharAt(strArg(args[0]), int(args[1].i)))
  of ".length": result = hIntV(rtUnitLen(strArg(args[0])))
  of "str/index-of", "str/last-index-of":
    let sub = (if args[1].kind == hChar: (var u = ""; u.rtU8Add args[1].c; u) else: strArg(args[1]))
    let i =
      if name == "str/index-of": rtJavaIndexOf(strArg(args[0]), sub, (if args.len > 2: int(args[2].i) else: 0))
      else: rtJavaLastIndexOf(strArg(args[0]), sub, (if args.len > 2: int(args[2].i) else: high(int)))
    result = (if i < 0: hNilV() else: hIntV(i))
  of "str/trim": result = hStrV(rtTrimWhitespace(strArg(args[0]), true, true))
  of "str/triml": result = hStrV(rtTrimWhitespace(strArg(args[0]), true, false))
  of "str/trimr": result = hStrV(rtTrimWhitespace(strArg(args[0]), false, true))
  of ".strip": result = hStrV(rtTrimWhitespace(strArg(args[0]), true, true))
  of ".trim": result = hStrV(rtJavaTrim(strArg(args[0])))
  of "str/trim-newline": result = hStrV(rtTrimNewline(strArg(args[0])))
  of "str/blank?": result = hBoolV(args[0].kind == hNil or rtIsBlankText(strArg(args[0])))
  of "str/capitalize": result = hStrV(rtCapitalize(strArg(args[0])))
  of "str/reverse": result = hStrV(rtReverseText(strArg(args[0])))
  of "str/replace-literal": result = hStrV(rtReplaceText(strArg(args[0]), strArg(args[1]), strArg(args[2])))
  of "str/replace-first-literal": result = hStrV(rtReplaceFirstText(strArg(args[0]), strArg(args[1]), strArg(args[2])))
  of ".equalsIgnoreCase": result = hBoolV(rtEqualsIgnoreCase(strArg(args[0]), strArg(args[1])))
  of "str/upper-case": result = hStrV(rtStrUpper(strArg(args[0])))
  of "str/lower-case": result = hStrV(rtStrLower(strArg(args[0])))
  of "biginteger", "bigdec":
    result = H(kind: hList, items: @[H(kind: hSym, s: name), args[0]])
  else:
    if name.startsWith("Math/"):
      var nums: seq[RtHostNum]
      for a in args: nums.add hostNum(a)
      var res: RtHostNum
      if not rtMathStatic(name[5 .. ^1], nums, res): fail("no such method: " & name)
      result = fromHostNum(res)
    else:
      fail("no such function in this table: " & name)

proc evalForm(form: H): H =
  if form.kind == hSym:
    var res: RtHostNum
    if not rtHostConstant(form.s, res): fail("no such constant: " & form.s)
    return fromHostNum(res)
  if form.kind != hList or (form.items[0].kind == hSym and form.items[0].s == "/"): return form
  var args: seq[H]
  for k in 1 ..< form.items.len: args.add evalForm(form.items[k])
  call(form.items[0].s, args)

proc outcome(form: H): H =
  try:
    evalForm(form)
  except RtHostError as e:
    H(kind: hList, items: @[H(kind: hSym, s: "throws"), H(kind: hSym, s: e.cls), hStrV(e.msg)])

var failures = 0
var rows = 0
var c = Cursor(text: casesText)
while not c.atEnd:
  let form = readForm(c)
  let arrow = readForm(c)
  doAssert arrow.kind == hSym and arrow.s == "=>", "no => after " & $form
  let expected = readForm(c)
  inc rows
  var actual: H
  try:
    actual = outcome(form)
  except ValueError as e:
    actual = hStrV("harness: " & e.msg)
  if not same(actual, expected):
    inc failures
    echo "FAIL: ", form, "\n  expected ", expected, "\n  got      ", actual
echo rows, " rows, ", failures, " failed"
quit(if failures == 0 and rows > 0: 0 else: 1)
