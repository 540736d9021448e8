## Writes random (pattern, input) rows with what the runtime's matcher finds
## in each (every match and its groups, or :refused), for
## regex_random_check.clj to compare with java.util.regex.
import std/[random, os, strutils]
include rt_unicode_tables, rt_host_errors, rt_chars, rt_regex
var r = initRand(parseInt(paramStr(2)))
const alphabet = ["a", "b", "(", ")", "*", "+", "?", "{2}", "{1,3}", "[ab]", "[^a]", "^", "$", "|", "\\b", "\\d", "\\w", "\\s", ".", "(?:", "(?=", "(?!", "(?<=a)", "(?<!b)", "(?>", "(?i)", "(?m)", "\\1", "A", "*?", "++", "+?", "(a)", "(b|)", "[a-c]", "\\B", "\\z", "\\Z"]
proc edn(s: string): string =
  result = "\""
  for c in s:
    case c
    of '"': result.add "\\\""
    of '\\': result.add "\\\\"
    of '\n': result.add "\\n"
    of '\r': result.add "\\r"
    else: result.add c
  result.add "\""
var outp = ""
var n = 0
while n < 6000:
  var p = ""
  for _ in 0 .. r.rand(6): p.add alphabet[r.rand(alphabet.high)]
  var s = ""
  for _ in 0 .. r.rand(10): s.add ["a", "b", "A", " ", "\n", "1", "ab", "\r\n"][r.rand(7)]
  var res = ""
  try:
    let re = rtRegexCompile(p)
    var mt = rtRegexMatcher(re)
    var pos = 0
    var last = -1
    res = "["
    var k = 0
    while pos <= s.len and rtRegexFind(mt, s, pos, last) and k < 50:
      res.add "["
      for g in 0 .. re.groupCount:
        if mt.caps[2*g] < 0: res.add "nil " else: res.add edn(s[mt.caps[2*g] ..< mt.caps[2*g+1]]) & " "
      res.add "]"
      last = mt.caps[1]
      pos = rtRegexNextStart(s, mt.caps[0], mt.caps[1])
      inc k
    res.add "]"
  except RtHostError:
    res = ":refused"
  outp.add "[" & edn(p) & " " & edn(s) & " " & res & "]\n"
  inc n
writeFile(paramStr(1), outp)
