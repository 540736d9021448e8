## The stable sort against a plain insertion sort (stable by construction)
## on inputs where order among equal keys shows: pairs sorted by key alone,
## at sizes around the run and merge boundaries, already sorted, reversed,
## and all equal. Then the sort of longs by their bits against the
## library's sort, on the values where a byte or the sign decides.

import std/[algorithm, random]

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

let edges = @[0'i64, -1, 1, 255, 256, -256, -257, 65535, 65536, high(int64), low(int64), high(int64) - 1,
              low(int64) + 1, 1'i64 shl 32, -(1'i64 shl 32), 1'i64 shl 56, -(1'i64 shl 56)]
var wide: seq[int64]
var small: seq[int64]
for i in 0 ..< 5000:
  wide.add cast[int64](r.next())
  small.add int64(r.rand(40)) - 20
for (what, longs) in [("nothing", newSeq[int64]()), ("one", @[-5'i64]), ("edges", edges),
                      ("edges reversed", reversed(edges)), ("edges twice", edges & edges),
                      ("any bits", wide), ("few values, both signs", small)]:
  var ours = longs
  rtSortLongs(ours)
  if ours != sorted(longs):
    inc failures
    echo "FAIL: longs, ", what

echo (if failures == 0: "sort: all passed" else: "sort: failures")
quit(if failures == 0: 0 else: 1)
