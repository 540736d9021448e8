## The stable sort against a plain insertion sort (stable by construction)
## on inputs where order among equal keys shows: pairs sorted by key alone,
## at sizes around the run and merge boundaries, already sorted, reversed,
## and all equal.

import std/random

include rt_sort

type Pair = tuple[key, tag: int]

proc byKey(x, y: Pair): int = cmp(x.key, y.key)

proc reference(a: seq[Pair]): seq[Pair] =
  result = a
  for i in 1 ..< result.len:
    var j = i
    while j > 0 and result[j - 1].key > result[j].key:
      swap(result[j - 1], result[j])
      dec j

var failures = 0
var r = initRand(7)
for n in [0, 1, 2, 23, 24, 25, 47, 48, 49, 97, 1000, 4099]:
  for shape in 0 .. 3:
    var a: seq[Pair]
    for i in 0 ..< n:
      let key = case shape
        of 0: r.rand(n div 3 + 1)   # many ties
        of 1: i                     # sorted
        of 2: n - i                 # reversed
        else: 5                     # all equal
      a.add (key, i)
    var b = a
    rtStableSort(b, byKey)
    if b != reference(a):
      inc failures
      echo "FAIL: n=", n, " shape=", shape

echo (if failures == 0: "sort: all passed" else: "sort: failures")
quit(if failures == 0: 0 else: 1)
