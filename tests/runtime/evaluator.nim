## A small reader of Clojure data into runtime values, and an evaluator of
## calls to the builtins over them, for the runtime's tests: test_runtime.nim
## checks cases.edn with it, differential.nim writes rows from it. Every call
## can go three ways, since the generated code reaches the builtins all
## three: as a function value through rtCall(rtBuiltin(name)), through the
## variadic entry rtNAME(args, pos), and through the direct overload for one
## or two arguments where there is one.

import std/[strutils, unicode]
import pellux_runtime

# ---------------------------------------------------------------- a small reader

type Cursor* = object
  text*: string
  at*: int

proc strtod(s: cstring, endp: pointer): cdouble {.importc: "strtod", header: "<stdlib.h>".}

proc skipBlank(c: var Cursor) =
  while c.at < c.text.len:
    let ch = c.text[c.at]
    if ch in {' ', '\t', '\n', '\r', ','}: inc c.at
    elif ch == ';':
      while c.at < c.text.len and c.text[c.at] != '\n': inc c.at
    else: break

proc atEnd*(c: var Cursor): bool =
  skipBlank(c)
  c.at >= c.text.len

proc isDelim(ch: char): bool = ch in {' ', '\t', '\n', '\r', ',', '(', ')', '[', ']', '{', '}', '"', ';'}

proc token(c: var Cursor): string =
  while c.at < c.text.len and not isDelim(c.text[c.at]):
    result.add c.text[c.at]
    inc c.at

proc allDigits(s: string): bool =
  result = s.len > 0
  for ch in s:
    if ch notin {'0'..'9'}: return false

proc number(tok: string): RtVal =
  var body = tok
  var sign = ""
  if body[0] in {'-', '+'}:
    sign = body[0 .. 0]
    body = body[1 .. ^1]
  let slash = body.find('/')
  if slash >= 0:
    # A ratio literal: its parts divided as the reader divides them.
    return rtDiv(number(sign & body[0 ..< slash]), number(body[slash + 1 .. ^1]), 0)
  if body.endsWith("N"): return rtBigInt(sign & body[0 ..< body.len - 1])
  if body.endsWith("M"): return rtBigDec(sign & body[0 ..< body.len - 1])
  if allDigits(body):
    # Past 64 bits the reader makes a bigint, as Clojure's does.
    if body.len > 19 or (body.len == 19 and body > (if sign == "-": "9223372036854775808" else: "9223372036854775807")):
      return rtBigInt(sign & body)
    var v = 0'i64
    for ch in body: v = v * 10 - (ord(ch) - ord('0'))
    return rtInt(if sign == "-": v else: -v)
  rtFloat(float64(strtod(cstring(tok), nil)))

proc readForm*(c: var Cursor): RtVal

proc readSeq(c: var Cursor, close: char): seq[RtVal] =
  while true:
    skipBlank(c)
    if c.text[c.at] == close:
      inc c.at
      return
    result.add readForm(c)

proc readForm*(c: var Cursor): RtVal =
  skipBlank(c)
  let ch = c.text[c.at]
  case ch
  of '(':
    inc c.at
    rtMakeList(readSeq(c, ')'))
  of '[':
    inc c.at
    rtMakeVector(readSeq(c, ']'))
  of '{':
    inc c.at
    rtMakeMap(readSeq(c, '}'))
  of '\'':
    inc c.at
    rtMakeList([rtSymbol("quote"), readForm(c)])
  of '"':
    inc c.at
    var s = ""
    while c.text[c.at] != '"':
      if c.text[c.at] == '\\':
        inc c.at
        case c.text[c.at]
        of 'n': s.add '\n'
        of 't': s.add '\t'
        else: s.add c.text[c.at]
      else: s.add c.text[c.at]
      inc c.at
    inc c.at
    rtStr(s)
  of '\\':
    inc c.at
    var name = $c.text[c.at]
    inc c.at
    name.add token(c)
    case name
    of "space": rtChar(32)
    of "newline": rtChar(10)
    of "tab": rtChar(9)
    of "return": rtChar(13)
    else:
      if name.len == 5 and name[0] == 'u': rtChar(parseHexInt(name[1 .. ^1]))
      else:
        # One character, which may take several bytes of UTF-8.
        var units: seq[int]
        for r in name.runes: units.add int(r)
        rtChar(units[0])
  of ':':
    inc c.at
    rtKeyword(token(c))
  of '#':
    if c.text[c.at + 1] == '{':
      c.at += 2
      return rtMakeSet(readSeq(c, '}'))
    if c.text[c.at + 1] == '"':
      c.at += 2
      var source = ""
      while c.text[c.at] != '"':
        if c.text[c.at] == '\\':
          source.add c.text[c.at]
          inc c.at
        source.add c.text[c.at]
        inc c.at
      inc c.at
      return rtRegex(source)
    let tok = token(c)
    case tok
    of "##Inf": rtFloat(Inf)
    of "##-Inf": rtFloat(NegInf)
    else: rtFloat(NaN)
  else:
    let tok = token(c)
    if tok == "nil": rtNil
    elif tok == "true": rtTrue
    elif tok == "false": rtFalse
    elif tok[0] in {'0'..'9'} or (tok.len > 1 and tok[0] in {'-', '+'} and tok[1] in {'0'..'9'}):
      number(tok)
    else: rtSymbol(tok)

# ---------------------------------------------------------------- three ways to call

proc items(v: RtVal): seq[RtVal] =
  var cur = v
  while not rtTruthy(rtIsEmpty(cur, 0)):
    result.add rtFirst(cur, 0)
    cur = rtRest(cur, 0)

# The builtin's variadic entry, as the table of builtins names it.
proc variadic(name: string, a: openArray[RtVal], pos: RtPos): RtVal =
  for entry in rtBuiltinTable:
    if entry.name == name: return entry.impl(a, pos)
  raise newException(ValueError, "no variadic entry for " & name)

# The direct overload for this count, or an unbound value where there is none.
proc directCall*(name: string, a: openArray[RtVal], pos: RtPos): RtVal =
  if a.len == 1:
    let x = a[0]
    case name
    of "+": rtAdd(x, pos)
    of "-": rtSub(x, pos)
    of "*": rtMul(x, pos)
    of "/": rtDiv(x, pos)
    of "=": rtEq(x, pos)
    of "not=": rtNotEq(x, pos)
    of "<": rtLt(x, pos)
    of ">": rtGt(x, pos)
    of "<=": rtLe(x, pos)
    of ">=": rtGe(x, pos)
    of "==": rtNumEq(x, pos)
    of "not": rtNot(x, pos)
    of "inc": rtInc(x, pos)
    of "dec": rtDec(x, pos)
    of "max": rtMax(x, pos)
    of "min": rtMin(x, pos)
    of "abs": rtAbs(x, pos)
    of "zero?": rtIsZero(x, pos)
    of "pos?": rtIsPos(x, pos)
    of "neg?": rtIsNeg(x, pos)
    of "even?": rtIsEven(x, pos)
    of "odd?": rtIsOdd(x, pos)
    of "str": rtStrOf(x, pos)
    of "count": rtCount(x, pos)
    of "first": rtFirst(x, pos)
    of "rest": rtRest(x, pos)
    of "conj": rtConj(x, pos)
    of "list": rtList(x, pos)
    of "vector": rtVector(x, pos)
    of "empty?": rtIsEmpty(x, pos)
    of "nil?": rtIsNil(x, pos)
    of "hash": rtHash(x, pos)
    of "print": rtPrint(x, pos)
    of "println": rtPrintln(x, pos)
    of "next": rtNext(x, pos)
    of "second": rtSecond(x, pos)
    of "last": rtLast(x, pos)
    of "seq": rtSeq(x, pos)
    of "empty": rtEmpty(x, pos)
    of "not-empty": rtNotEmpty(x, pos)
    of "peek": rtPeek(x, pos)
    of "pop": rtPop(x, pos)
    of "vec": rtVec(x, pos)
    of "set": rtSet(x, pos)
    of "key": rtKey(x, pos)
    of "val": rtValOf(x, pos)
    of "keys": rtKeys(x, pos)
    of "vals": rtVals(x, pos)
    of "name": rtName(x, pos)
    of "namespace": rtNamespace(x, pos)
    of "char": rtCharOf(x, pos)
    of "int": rtIntOf(x, pos)
    of "long": rtLongOf(x, pos)
    of "deref": rtDeref(x, pos)
    of "some?": rtIsSome(x, pos)
    of "true?": rtIsTrue(x, pos)
    of "false?": rtIsFalse(x, pos)
    of "boolean?": rtIsBoolean(x, pos)
    of "map?": rtIsMap(x, pos)
    of "set?": rtIsSet(x, pos)
    of "vector?": rtIsVector(x, pos)
    of "list?": rtIsList(x, pos)
    of "seq?": rtIsSeq(x, pos)
    of "coll?": rtIsColl(x, pos)
    of "sequential?": rtIsSequential(x, pos)
    of "associative?": rtIsAssociative(x, pos)
    of "keyword?": rtIsKeyword(x, pos)
    of "symbol?": rtIsSymbol(x, pos)
    of "string?": rtIsString(x, pos)
    of "char?": rtIsChar(x, pos)
    of "fn?": rtIsFn(x, pos)
    of "ifn?": rtIsIFn(x, pos)
    of "number?": rtIsNumber(x, pos)
    of "integer?": rtIsInteger(x, pos)
    of "int?": rtIsInt(x, pos)
    of "double?": rtIsDouble(x, pos)
    of "float?": rtIsFloat(x, pos)
    of "ratio?": rtIsRatio(x, pos)
    of "rational?": rtIsRational(x, pos)
    of "decimal?": rtIsDecimal(x, pos)
    of "NaN?": rtIsNaN(x, pos)
    of "infinite?": rtIsInfinite(x, pos)
    of "identity": rtIdentity(x, pos)
    of "seq-to-map-for-destructuring": rtSeqToMapForDestructuring(x, pos)
    of "unchecked-inc": rtUncheckedInc(x, pos)
    of "atom": rtAtom(x, pos)
    of "ex-message": rtExMessage(x, pos)
    of "ex-data": rtExData(x, pos)
    of "class": rtClassOf(x, pos)
    of "type": rtTypeOf(x, pos)
    of "ex-cause": rtExCause(x, pos)
    of ".getMessage": rtGetMessage(x, pos)
    of ".getLocalizedMessage": rtGetLocalizedMessage(x, pos)
    of ".getCause": rtGetCause(x, pos)
    of ".getData": rtGetData(x, pos)
    of ".toString": rtToStringMethod(x, pos)
    of "ns-name": rtNsName(x, pos)
    else: RtVal()
  elif a.len == 2:
    let x = a[0]
    let y = a[1]
    case name
    of "+": rtAdd(x, y, pos)
    of "-": rtSub(x, y, pos)
    of "*": rtMul(x, y, pos)
    of "/": rtDiv(x, y, pos)
    of "=": rtEq(x, y, pos)
    of "not=": rtNotEq(x, y, pos)
    of "<": rtLt(x, y, pos)
    of ">": rtGt(x, y, pos)
    of "<=": rtLe(x, y, pos)
    of ">=": rtGe(x, y, pos)
    of "==": rtNumEq(x, y, pos)
    of "mod": rtMod(x, y, pos)
    of "rem": rtRem(x, y, pos)
    of "quot": rtQuot(x, y, pos)
    of "max": rtMax(x, y, pos)
    of "min": rtMin(x, y, pos)
    of "str": rtStrOf(x, y, pos)
    of "nth": rtNth(x, y, pos)
    of "conj": rtConj(x, y, pos)
    of "list": rtList(x, y, pos)
    of "vector": rtVector(x, y, pos)
    of "print": rtPrint(x, y, pos)
    of "println": rtPrintln(x, y, pos)
    of "compare": rtCompareOf(x, y, pos)
    of "get": rtGet(x, y, pos)
    of "contains?": rtContains(x, y, pos)
    of "find": rtFind(x, y, pos)
    of "cons": rtConsOf(x, y, pos)
    of "reset!": rtReset(x, y, pos)
    of "instance?": rtIsInstanceOf(x, y, pos)
    else: RtVal()
  elif a.len == 3 and name == "nth": rtNth(a[0], a[1], a[2], pos)
  else: RtVal()

type Way* = enum asValue, asVariadic, asDirect

proc eval(form: RtVal, way: Way): RtVal =
  case form.kind
  of rtkSymbol: rtBuiltin(rtToStr(form))
  of rtkVector:
    var xs: seq[RtVal]
    for x in items(form): xs.add eval(x, way)
    rtMakeVector(xs)
  of rtkList:
    let parts = items(form)
    if parts.len == 0: return form
    let head = parts[0]
    if head.kind == rtkSymbol and rtToStr(head) == "quote": return parts[1]
    var args: seq[RtVal]
    for x in parts[1 .. ^1]: args.add eval(x, way)
    if head.kind != rtkSymbol or way == asValue:
      return rtCall(eval(head, way), args, 0)
    let name = rtToStr(head)
    if way == asDirect:
      let r = directCall(name, args, 0)
      if not rtIsUnbound(r): return r
    variadic(name, args, 0)
  else: form

# print-str of the value, or "!Class: message" for an error.
proc outcome*(form: RtVal, way: Way): string =
  try:
    rtPrintStr(eval(form, way))
  except RtError as e:
    "!" & e.cls & ": " & e.msg
