## Writes random rows in the format of cases.edn, each expected text being
## what the runtime gives, so that check_cases.clj can hold thousands of them
## against clojure (fuzz/runtime-differential runs both). The expressions nest
## the builtins over numbers of every kind at the edges of their ranges,
## collections, strings, characters and non-numbers.
## Usage: differential SEED COUNT OUT.edn
## It exits 1 if the three ways of calling a builtin disagree on any row.

import std/[os, random, strutils]
import pellux_runtime
import evaluator

const numbers = ["0", "1", "-1", "2", "3", "-7", "10", "1024", "-1025",
  "9223372036854775807", "-9223372036854775808", "4611686018427387904",
  "1N", "0N", "-3N", "18446744073709551616N", "-99999999999999999999N",
  "1/2", "-3/4", "7/3", "1/9223372036854775807", "5/18446744073709551616",
  "0.0", "-0.0", "1.5", "-2.25", "0.1", "1.0E10", "1.0E-5", "123456.789",
  "1.0E300", "-1.0E-300", "##Inf", "##-Inf", "##NaN", "1.0E7", "9999999.999", "0.001"]
const others = ["nil", "\"a\"", ":k", "true", "\\a", "'s", "[]", "'(1 2)",
  "\"h\u00e9llo\"", "\"n\\nl\"", "[1 [2 \"s\"]]", "'(a \"b\" \\c)"]
const colls = ["[]", "'()", "nil", "\"abc\"", "\"\"", "[1 2 3]", "'(1 2 3)",
  "[\"a\" \\b :c]", "'(x (y) [z])"]
const numOps1 = ["inc", "dec", "-", "abs", "/", "+", "*", "max", "min"]
const numOps2 = ["+", "-", "*", "/", "quot", "rem", "mod", "max", "min"]
const preds1 = ["zero?", "pos?", "neg?", "even?", "odd?", "not", "nil?", "empty?", "count", "first"]
const preds2 = ["<", ">", "<=", ">=", "=", "not="]

proc number(r: var Rand, depth: int): string =
  if depth == 0 or r.rand(1.0) < 0.3:
    return (if r.rand(1.0) < 0.08: r.sample(others) else: r.sample(numbers))
  let pick = r.rand(1.0)
  if pick < 0.25: return "(" & r.sample(numOps1) & " " & number(r, depth - 1) & ")"
  if pick < 0.85:
    return "(" & r.sample(numOps2) & " " & number(r, depth - 1) & " " & number(r, depth - 1) & ")"
  var parts: seq[string]
  for _ in 0 ..< r.rand(3 .. 4): parts.add number(r, depth - 1)
  "(" & r.sample(["+", "*", "-", "max", "min", "/"]) & " " & parts.join(" ") & ")"

proc value(r: var Rand, depth: int): string

proc coll(r: var Rand, depth: int): string =
  if depth == 0 or r.rand(1.0) < 0.3: return r.sample(colls)
  case r.rand(5)
  of 0: "(rest " & coll(r, depth - 1) & ")"
  of 1: "(conj " & coll(r, depth - 1) & " " & value(r, depth - 1) & ")"
  of 2: "(conj " & coll(r, depth - 1) & " " & value(r, depth - 1) & " " & value(r, depth - 1) & ")"
  of 3: "(list " & value(r, depth - 1) & " " & value(r, depth - 1) & ")"
  of 4: "(vector " & value(r, depth - 1) & ")"
  else: "[" & value(r, depth - 1) & " " & number(r, depth - 1) & "]"

proc value(r: var Rand, depth: int): string =
  let pick = r.rand(1.0)
  if depth == 0 or pick < 0.3: return (if r.rand(1.0) < 0.5: r.sample(others) else: r.sample(numbers))
  if pick < 0.55: return coll(r, depth - 1)
  if pick < 0.7: return number(r, depth)
  case r.rand(3)
  of 0: "(nth " & coll(r, depth - 1) & " " & r.sample(["0", "1", "2", "-1", "5", "1.5", "1N"]) & ")"
  of 1: "(str " & value(r, depth - 1) & " " & value(r, depth - 1) & ")"
  of 2: "(" & r.sample(preds1) & " " & value(r, depth - 1) & ")"
  else: "(" & r.sample(preds2) & " " & value(r, depth - 1) & " " & value(r, depth - 1) & ")"

proc row(r: var Rand): string =
  let pick = r.rand(1.0)
  if pick < 0.4: number(r, 3)
  elif pick < 0.55: "(" & r.sample(preds2) & " " & number(r, 2) & " " & number(r, 2) & ")"
  elif pick < 0.65: "(str " & value(r, 3) & ")"
  else: value(r, 4)

proc main() =
  var r = initRand(parseInt(paramStr(1)))
  let count = parseInt(paramStr(2))
  var text = ""
  var disagreements = 0
  for _ in 0 ..< count:
    let source = row(r)
    var c = Cursor(text: source)
    let form = readForm(c)
    var outs: array[Way, string]
    for way in Way: outs[way] = outcome(form, way)
    if outs[asValue] != outs[asVariadic] or outs[asVariadic] != outs[asDirect]:
      inc disagreements
      stderr.writeLine "the ways disagree on ", source, ": ", $outs
    var expected = outs[asValue]
    # Clojure words a nil operand in JVM terms and gives an index out of
    # range no message at all: of these, only the class is compared.
    for cls in ["!NullPointerException:", "!IndexOutOfBoundsException:"]:
      if expected.startsWith(cls): expected = cls[0 ..< cls.high]
    text.add source & " => " & rtPrStr(rtStr(expected)) & "\n"
  writeFile(paramStr(3), text)
  quit(if disagreements > 0: 1 else: 0)

main()
