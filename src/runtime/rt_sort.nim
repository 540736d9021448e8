# Part of pellux_runtime.nim (joined to it by `include`): the stable sort
# behind `sort` and `sort-by`. Java sorts objects stably (TimSort), so equal
# elements keep their order; any stable sort gives the same result for a
# consistent comparator. This one is a merge sort over runs first put in
# order by insertion, with one scratch buffer.

const rtSortRun = 24

proc rtInsertionSort[T](a: var seq[T], lo, hi: int, cmp: proc (x, y: T): int) =
  for i in lo + 1 ..< hi:
    var j = i
    if cmp(a[j - 1], a[j]) <= 0: continue
    let x = move(a[i])
    while j > lo and cmp(a[j - 1], x) > 0:
      a[j] = move(a[j - 1])
      dec j
    a[j] = x

## Sorts a in place by cmp (negative, zero or positive, as Comparator.compare),
## keeping equal elements in their order. An exception from cmp leaves a
## unusable: callers sort a copy of a collection's elements, as Clojure does.
proc rtStableSort*[T](a: var seq[T], cmp: proc (x, y: T): int) =
  let n = a.len
  var lo = 0
  while lo < n:
    rtInsertionSort(a, lo, min(lo + rtSortRun, n), cmp)
    lo += rtSortRun
  if n <= rtSortRun: return
  var src = move(a)
  var dst = newSeq[T](n)
  var width = rtSortRun
  while width < n:
    var start = 0
    while start < n:
      let mid = min(start + width, n)
      let stop = min(start + 2 * width, n)
      var i = start
      var j = mid
      var k = start
      # Already in order across the seam: copy the pair of runs as they are.
      if mid < stop and cmp(src[mid - 1], src[mid]) <= 0:
        for m in start ..< stop: dst[m] = move(src[m])
      else:
        while i < mid and j < stop:
          if cmp(src[i], src[j]) <= 0:
            dst[k] = move(src[i])
            inc i
          else:
            dst[k] = move(src[j])
            inc j
          inc k
        while i < mid:
          dst[k] = move(src[i])
          inc i
          inc k
        while j < stop:
          dst[k] = move(src[j])
          inc j
          inc k
      start = stop
    swap(src, dst)
    width *= 2
  a = move(src)

## Sorts longs into ascending order by their bits, a byte at a time (a
## radix sort), the sign bit flipped so that the negative come first. Equal
## longs cannot be told apart, so stability asks nothing here; a pass where
## every number has the same byte is skipped, which leaves small numbers
## few passes.
proc rtSortLongs*(xs: var seq[int64]) =
  let n = xs.len
  if n < 2: return
  var keys = newSeq[uint64](n)
  for k in 0 ..< n: keys[k] = cast[uint64](xs[k]) xor (1'u64 shl 63)
  var spare = newSeq[uint64](n)
  for shift in countup(0, 56, 8):
    var starts: array[257, int]
    for x in keys: inc starts[int((x shr shift) and 255) + 1]
    if starts[int((keys[0] shr shift) and 255) + 1] == n: continue
    for b in 1 .. 256: starts[b] += starts[b - 1]
    for x in keys:
      let b = int((x shr shift) and 255)
      spare[starts[b]] = x
      inc starts[b]
    swap(keys, spare)
  for k in 0 ..< n: xs[k] = cast[int64](keys[k] xor (1'u64 shl 63))
