## Prints what map_order.clj prints, through the runtime: maps and sets of 9
## to 100 keys of every kind, built by assoc, by hash-map and by hash-set,
## and a map thinned by dissoc, with the hash of every key.

import pellux_runtime

proc keyOf(kind: string, k: int): RtVal =
  case kind
  of "long": rtInt(k * 7919 - 300000)
  of "big-long": rtInt(k * 1000000007)
  of "string": rtStr("s" & $k)
  of "text": rtStr("é" & $k & "😀")
  of "keyword": rtKeyword("k" & $k)
  of "ns-keyword": rtKeyword("ns/k" & $k)
  of "symbol": rtSymbol("y" & $k)
  of "char": rtChar(40 + k)
  of "double": rtMul(rtInt(k), rtFloat(0.5), 0)
  of "ratio": rtDiv(rtInt(k), rtInt(7), 0)
  of "vector": rtMakeVector([rtInt(k), rtInt(-k)])
  of "collide":
    if k mod 2 != 0: return rtInt(k)
    var text = ""
    for bit in 1 .. 7: text.add(if ((k shr bit) and 1) != 0: "Aa" else: "BB")
    rtStr(text)
  else: keyOf(["long", "string", "keyword", "vector"][k mod 4], k)

const kinds = ["long", "big-long", "string", "text", "keyword", "ns-keyword", "symbol", "char",
               "double", "ratio", "vector", "collide", "mixed"]

proc line(kind: string, n: int, what: string, v: RtVal) =
  echo kind, " ", n, " ", what, " ", rtPrStr(v)

for kind in kinds:
  for n in [9, 10, 17, 33, 64, 100]:
    var ks: seq[RtVal]
    for k in 0 ..< n: ks.add keyOf(kind, k)
    var byAssoc = rtMakeMap([])
    for k in ks: byAssoc = rtAssoc([byAssoc, k, rtInt(n)], 0)
    var pairs: seq[RtVal]
    for k, key in ks:
      pairs.add key
      pairs.add rtInt(k)
    var thinned = byAssoc
    var hashes: seq[RtVal]
    for k in ks:
      let h = rtHash(k, 0)
      hashes.add h
      if not rtTruthy(rtEq(rtMod(h, rtInt(3), 0), rtInt(0), 0)): thinned = rtDissoc([thinned, k], 0)
    line(kind, n, "assoc", byAssoc)
    line(kind, n, "hash-map", rtHashMap(pairs, 0))
    line(kind, n, "set", rtHashSet(ks, 0))
    line(kind, n, "thinned", thinned)
    line(kind, n, "hashes", rtMakeList(hashes))
