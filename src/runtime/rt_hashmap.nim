# Part of pellux_runtime.nim (joined to it by `include`): the maps that
# Clojure prints in its own order. A map of up to eight entries is an array
# of them in insertion order (PersistentArrayMap); a larger one is a hash
# trie laid out exactly as PersistentHashMap lays it out, with the same
# node kinds and the same thresholds between them, so that a walk of it
# meets the entries in the order Clojure prints them. Sets are maps from
# each element to itself.

const rtArrayMapMax = 8                 # entries; one more makes a hash map

# gcc's __builtin_popcount is a call into libgcc on a target without the
# popcnt instruction; these few operations are cheaper than that call.
proc rtPopcount(x: uint32): int {.inline.} =
  var v = x - ((x shr 1) and 0x5555_5555'u32)
  v = (v and 0x3333_3333'u32) + ((v shr 2) and 0x3333_3333'u32)
  int((((v + (v shr 4)) and 0x0F0F_0F0F'u32) * 0x0101_0101'u32) shr 24)

proc rtMask(hash: uint32, shift: int): int {.inline.} = int((hash shr shift) and 31)
proc rtBitpos(hash: uint32, shift: int): uint32 {.inline.} = 1'u32 shl rtMask(hash, shift)
proc rtBitIndex(bitmap, bit: uint32): int {.inline.} = rtPopcount(bitmap and (bit - 1))

# A long key is hashed and compared here, inline; any other goes through
# the general functions.
proc rtKeyHash(key: RtVal): uint32 {.inline.} =
  if key.kind == rtkInt: rtHashLong(key.i) else: rtHashOf(key)

proc rtKeyEquiv(a, b: RtVal): bool {.inline.} =
  if a.kind == rtkInt and b.kind == rtkInt: a.i == b.i else: rtEquiv(a, b)

proc rtEmptyBitmapNode(): RtHNode = RtHNode(kind: rhBitmap)

template rtKidAt(n: RtHNode, i: int): RtHNode =
  (if n.groups[i shr 3] == nil: nil else: n.groups[i shr 3].kids[i and 7])

# A reference put into a slot of a node just made, which is still nil.
# The path copies of assoc are mostly such shares; an assignment would call
# the type's copy hook, which also tests and drops what the slot held.
proc rtShareInto[T: RtHNode | RtHGroup](slot: var T, src: T) {.inline.} =
  when defined(gcOrc):
    if src != nil: rtRefWord(cast[pointer](src))[] += rtRefStep
    cast[ptr pointer](addr slot)[] = cast[pointer](src)
  else:
    slot = src

proc rtSharedNodes(src: seq[RtHNode]): seq[RtHNode] =
  result = newSeq[RtHNode](src.len)
  for i in 0 ..< src.len: rtShareInto(result[i], src[i])

# The array node with kid i replaced (nil: removed), `used` kids in all.
proc rtWithKid(n: RtHNode, i: int, kid: sink RtHNode, used: int): RtHNode =
  result = RtHNode(kind: rhArray, used: used)
  let gi = i shr 3
  for g in 0 ..< 4:
    if g != gi: rtShareInto(result.groups[g], n.groups[g])
  let old {.cursor.} = n.groups[gi]
  var copy = RtHGroup()
  if old != nil:
    for k in 0 ..< 8:
      if k != (i and 7): rtShareInto(copy.kids[k], old.kids[k])
  copy.kids[i and 7] = kid
  result.groups[gi] = copy

# ---------------------------------------------------------------- the trie

proc rtHGet(node: RtHNode, hash: uint32, key: RtVal, val: var RtVal): bool =
  var n {.cursor.} = node
  var shift = 0
  while n != nil:
    case n.kind
    of rhArray:
      let g {.cursor.} = n.groups[rtMask(hash, shift) shr 3]
      if g == nil: return false
      n = g.kids[rtMask(hash, shift) and 7]
      shift += 5
    of rhBitmap:
      let bit = rtBitpos(hash, shift)
      if (n.datamap and bit) != 0:
        let k = 2 * rtBitIndex(n.datamap, bit)
        if rtKeyEquiv(key, n.kvs[k]):
          val = n.kvs[k + 1]
          return true
        return false
      if (n.nodemap and bit) == 0: return false
      n = n.nodes[rtBitIndex(n.nodemap, bit)]
      shift += 5
    of rhCollision:
      var k = 0
      while k < n.kvs.len:
        if rtKeyEquiv(key, n.kvs[k]):
          val = n.kvs[k + 1]
          return true
        k += 2
      return false
  false

proc rtHAssoc(node: RtHNode, shift: int, hash: uint32, key, val: RtVal, added: var bool): RtHNode

# Two entries whose hash bits agree down to `shift`: a collision node when
# the whole hashes agree, otherwise the bitmap nodes that part them.
proc rtHCreateNode(shift: int, key1, val1: RtVal, hash2: uint32, key2, val2: RtVal): RtHNode =
  let hash1 = rtKeyHash(key1)
  if hash1 == hash2:
    return RtHNode(kind: rhCollision, hash: hash1, kvs: @[key1, val1, key2, val2])
  var ignored = false
  rtHAssoc(rtHAssoc(rtEmptyBitmapNode(), shift, hash1, key1, val1, ignored), shift, hash2, key2, val2, ignored)

proc rtCopyBitmap(n: RtHNode): RtHNode {.inline.} =
  RtHNode(kind: rhBitmap, datamap: n.datamap, nodemap: n.nodemap, kvs: n.kvs, nodes: rtSharedNodes(n.nodes))

# The node with key set to val; the same node where nothing changes.
proc rtHAssoc(node: RtHNode, shift: int, hash: uint32, key, val: RtVal, added: var bool): RtHNode =
  case node.kind
  of rhArray:
    let idx = rtMask(hash, shift)
    let kid {.cursor.} = rtKidAt(node, idx)
    if kid == nil:
      return rtWithKid(node, idx, rtHAssoc(rtEmptyBitmapNode(), shift + 5, hash, key, val, added), node.used + 1)
    let n = rtHAssoc(kid, shift + 5, hash, key, val, added)
    if n == kid: return node
    result = rtWithKid(node, idx, n, node.used)
  of rhBitmap:
    let bit = rtBitpos(hash, shift)
    if (node.nodemap and bit) != 0:
      let j = rtBitIndex(node.nodemap, bit)
      let kid {.cursor.} = node.nodes[j]
      let n = rtHAssoc(kid, shift + 5, hash, key, val, added)
      if n == kid: return node
      result = rtCopyBitmap(node)
      result.nodes[j] = n
    elif (node.datamap and bit) != 0:
      let k = 2 * rtBitIndex(node.datamap, bit)
      if rtKeyEquiv(key, node.kvs[k]):
        if rtSame(val, node.kvs[k + 1]): return node
        result = rtCopyBitmap(node)
        result.kvs[k + 1] = val
        return
      # Two keys in one slot: a node below takes both, in the slot's place.
      added = true
      let below = rtHCreateNode(shift + 5, node.kvs[k], node.kvs[k + 1], hash, key, val)
      let j = rtBitIndex(node.nodemap, bit)
      result = RtHNode(kind: rhBitmap, datamap: node.datamap xor bit, nodemap: node.nodemap or bit,
                       kvs: newSeqOfCap[RtVal](node.kvs.len - 2), nodes: newSeqOfCap[RtHNode](node.nodes.len + 1))
      for i, x in node.kvs:
        if i != k and i != k + 1: result.kvs.add x
      for i in 0 ..< j: result.nodes.add node.nodes[i]
      result.nodes.add below
      for i in j ..< node.nodes.len: result.nodes.add node.nodes[i]
    else:
      let n = rtPopcount(node.datamap or node.nodemap)
      if n >= 16:
        # A full bitmap node becomes an array node of 32 kids.
        var kids: array[32, RtHNode]
        kids[rtMask(hash, shift)] = rtHAssoc(rtEmptyBitmapNode(), shift + 5, hash, key, val, added)
        var d = 0
        var j = 0
        for i in 0 ..< 32:
          let b = 1'u32 shl i
          if (node.datamap and b) != 0:
            var ignored = false
            kids[i] = rtHAssoc(rtEmptyBitmapNode(), shift + 5, rtKeyHash(node.kvs[d]), node.kvs[d], node.kvs[d + 1], ignored)
            d += 2
          elif (node.nodemap and b) != 0:
            kids[i] = node.nodes[j]
            inc j
        result = RtHNode(kind: rhArray, used: n + 1)
        for g in 0 ..< 4:
          var group = RtHGroup()
          for i in 0 ..< 8: group.kids[i] = kids[8 * g + i]
          result.groups[g] = group
        return
      added = true
      let k = 2 * rtBitIndex(node.datamap, bit)
      result = RtHNode(kind: rhBitmap, datamap: node.datamap or bit, nodemap: node.nodemap,
                       kvs: newSeq[RtVal](node.kvs.len + 2), nodes: rtSharedNodes(node.nodes))
      for i in 0 ..< k: result.kvs[i] = node.kvs[i]
      result.kvs[k] = key
      result.kvs[k + 1] = val
      for i in k ..< node.kvs.len: result.kvs[i + 2] = node.kvs[i]
  of rhCollision:
    if hash == node.hash:
      var k = 0
      while k < node.kvs.len:
        if rtKeyEquiv(key, node.kvs[k]):
          if rtSame(val, node.kvs[k + 1]): return node
          result = RtHNode(kind: rhCollision, hash: node.hash, kvs: node.kvs)
          result.kvs[k + 1] = val
          return
        k += 2
      added = true
      result = RtHNode(kind: rhCollision, hash: node.hash, kvs: node.kvs)
      result.kvs.add key
      result.kvs.add val
    else:
      let nest = RtHNode(kind: rhBitmap, nodemap: rtBitpos(node.hash, shift), nodes: @[node])
      result = rtHAssoc(nest, shift, hash, key, val, added)

proc rtHWithout(node: RtHNode, shift: int, hash: uint32, key: RtVal): RtHNode =
  case node.kind
  of rhArray:
    let idx = rtMask(hash, shift)
    let kid {.cursor.} = rtKidAt(node, idx)
    if kid == nil: return node
    let n = rtHWithout(kid, shift + 5, hash, key)
    if n == kid: return node
    if n == nil:
      if node.used <= 8:
        # Packed back into a bitmap node of the remaining kids.
        result = RtHNode(kind: rhBitmap)
        for i in 0 ..< 32:
          let other {.cursor.} = rtKidAt(node, i)
          if i != idx and other != nil:
            result.nodes.add other
            result.nodemap = result.nodemap or (1'u32 shl i)
        return
      return rtWithKid(node, idx, nil, node.used - 1)
    result = rtWithKid(node, idx, n, node.used)
  of rhBitmap:
    let bit = rtBitpos(hash, shift)
    if (node.nodemap and bit) != 0:
      let j = rtBitIndex(node.nodemap, bit)
      let kid {.cursor.} = node.nodes[j]
      let n = rtHWithout(kid, shift + 5, hash, key)
      if n == kid: return node
      if n != nil:
        result = rtCopyBitmap(node)
        result.nodes[j] = n
        return
      if node.datamap == 0 and node.nodemap == bit: return nil
      result = RtHNode(kind: rhBitmap, datamap: node.datamap, nodemap: node.nodemap xor bit,
                       kvs: node.kvs, nodes: node.nodes)
      result.nodes.delete(j)
      return
    if (node.datamap and bit) == 0: return node
    let k = 2 * rtBitIndex(node.datamap, bit)
    if not rtKeyEquiv(key, node.kvs[k]): return node
    if node.nodemap == 0 and node.datamap == bit: return nil
    result = RtHNode(kind: rhBitmap, datamap: node.datamap xor bit, nodemap: node.nodemap,
                     kvs: newSeqOfCap[RtVal](node.kvs.len - 2), nodes: node.nodes)
    for i, x in node.kvs:
      if i != k and i != k + 1: result.kvs.add x
  of rhCollision:
    var k = 0
    while k < node.kvs.len:
      if rtKeyEquiv(key, node.kvs[k]):
        if node.kvs.len == 2: return nil
        result = RtHNode(kind: rhCollision, hash: node.hash, kvs: newSeqOfCap[RtVal](node.kvs.len - 2))
        for i, x in node.kvs:
          if i != k and i != k + 1: result.kvs.add x
        return
      k += 2
    result = node

# The entries in Clojure's order: a bitmap node's slots by hash bits (an
# entry, or the node below in its place), an array node's kids by index.
iterator rtHEntries(root: RtHNode): (RtVal, RtVal) =
  # Each level: the node, the next slot to look at, and how many of its
  # entries and nodes come before that slot.
  var stack: seq[tuple[node: RtHNode, slot, data, kid: int]]
  if root != nil: stack.add((root, 0, 0, 0))
  while stack.len > 0:
    let top = stack.high
    let node {.cursor.} = stack[top].node
    case node.kind
    of rhCollision:
      let k = stack[top].data
      if k >= node.kvs.len:
        discard stack.pop()
        continue
      stack[top].data = k + 2
      yield (node.kvs[k], node.kvs[k + 1])
    of rhArray:
      let i = stack[top].slot
      if i >= 32:
        discard stack.pop()
        continue
      stack[top].slot = i + 1
      let kid {.cursor.} = rtKidAt(node, i)
      if kid != nil: stack.add((kid, 0, 0, 0))
    of rhBitmap:
      let i = stack[top].slot
      if i >= 32:
        discard stack.pop()
        continue
      stack[top].slot = i + 1
      let bit = 1'u32 shl i
      if (node.datamap and bit) != 0:
        let k = stack[top].data
        stack[top].data = k + 2
        yield (node.kvs[k], node.kvs[k + 1])
      elif (node.nodemap and bit) != 0:
        let j = stack[top].kid
        stack[top].kid = j + 1
        stack.add((node.nodes[j], 0, 0, 0))

# ---------------------------------------------------------------- maps

proc rtMapVal(m: RtMapRef): RtVal {.inline.} = RtVal(kind: rtkMap, map: m)
proc rtEmptyArrayMap(): RtMapRef = RtMapRef(shape: rmsArray)
proc rtEmptyHashMap(): RtMapRef = RtMapRef(shape: rmsHash)

proc rtArrayIndex(m: RtMapRef, key: RtVal): int =
  var k = 0
  while k < m.kvs.len:
    if rtEquiv(key, m.kvs[k]): return k
    k += 2
  -1

proc rtHashAssoc(m: RtMapRef, key, val: RtVal): RtMapRef =
  if key.kind == rtkNil:
    if m.hasNull and rtSame(val, m.nullVal): return m
    return RtMapRef(shape: rmsHash, cnt: (if m.hasNull: m.cnt else: m.cnt + 1), root: m.root,
                    hasNull: true, nullVal: val)
  var added = false
  let root = rtHAssoc((if m.root == nil: rtEmptyBitmapNode() else: m.root), 0, rtKeyHash(key), key, val, added)
  if root == m.root: return m
  RtMapRef(shape: rmsHash, cnt: (if added: m.cnt + 1 else: m.cnt), root: root,
           hasNull: m.hasNull, nullVal: m.nullVal)

proc rtSortedAssoc(m: RtMapRef, key, val: RtVal, pos: RtPos): RtMapRef
proc rtSortedWithout(m: RtMapRef, key: RtVal, pos: RtPos): RtMapRef
proc rtSortedGet(m: RtMapRef, key: RtVal, val: var RtVal, pos: RtPos): bool

# A hash map of an array map's entries, assoc'd in order, as
# PersistentHashMap.create makes it when an array map outgrows eight.
proc rtHashOfArray(kvs: openArray[RtVal]): RtMapRef =
  result = rtEmptyHashMap()
  var k = 0
  while k < kvs.len:
    result = rtHashAssoc(result, kvs[k], kvs[k + 1])
    k += 2

proc rtMapAssoc(m: RtMapRef, key, val: RtVal, pos: RtPos): RtMapRef =
  case m.shape
  of rmsArray:
    let k = rtArrayIndex(m, key)
    if k >= 0:
      if rtSame(m.kvs[k + 1], val): return m
      result = RtMapRef(shape: rmsArray, cnt: m.cnt, kvs: m.kvs)
      result.kvs[k + 1] = val
    elif m.cnt >= rtArrayMapMax:
      result = rtHashAssoc(rtHashOfArray(m.kvs), key, val)
    else:
      result = RtMapRef(shape: rmsArray, cnt: m.cnt + 1, kvs: newSeqOfCap[RtVal](m.kvs.len + 2))
      for x in m.kvs: result.kvs.add x
      result.kvs.add key
      result.kvs.add val
  of rmsHash: result = rtHashAssoc(m, key, val)
  of rmsSorted: result = rtSortedAssoc(m, key, val, pos)

proc rtMapWithout(m: RtMapRef, key: RtVal, pos: RtPos): RtMapRef =
  case m.shape
  of rmsArray:
    let k = rtArrayIndex(m, key)
    if k < 0: return m
    result = RtMapRef(shape: rmsArray, cnt: m.cnt - 1, kvs: newSeqOfCap[RtVal](m.kvs.len - 2))
    for j, x in m.kvs:
      if j != k and j != k + 1: result.kvs.add x
  of rmsHash:
    if key.kind == rtkNil:
      if not m.hasNull: return m
      return RtMapRef(shape: rmsHash, cnt: m.cnt - 1, root: m.root)
    if m.root == nil: return m
    let root = rtHWithout(m.root, 0, rtKeyHash(key), key)
    if root == m.root: return m
    result = RtMapRef(shape: rmsHash, cnt: m.cnt - 1, root: root, hasNull: m.hasNull, nullVal: m.nullVal)
  of rmsSorted: result = rtSortedWithout(m, key, pos)

# Whether the map holds key, and its value in val.
proc rtMapGet(m: RtMapRef, key: RtVal, val: var RtVal, pos: RtPos): bool =
  case m.shape
  of rmsArray:
    let k = rtArrayIndex(m, key)
    if k < 0: return false
    val = m.kvs[k + 1]
    true
  of rmsHash:
    if key.kind == rtkNil:
      if m.hasNull: val = m.nullVal
      return m.hasNull
    m.root != nil and rtHGet(m.root, rtKeyHash(key), key, val)
  of rmsSorted: rtSortedGet(m, key, val, pos)

# (empty m) keeps the map's kind, as each map class's empty() does.
proc rtEmptyLike(m: RtMapRef): RtMapRef =
  case m.shape
  of rmsArray: rtEmptyArrayMap()
  of rmsHash: rtEmptyHashMap()
  of rmsSorted: RtMapRef(shape: rmsSorted, cmp: m.cmp)

proc rtDuplicateKey(key: RtVal, pos: RtPos) {.noreturn.} =
  # Java's string concatenation writes nil as null.
  rtThrow("IllegalArgumentException", "Duplicate key: " & (if key.kind == rtkNil: "null" else: rtToStr(key)), pos)

# A map literal {k v ...}: an array map of up to eight entries, a hash map
# otherwise; a key given twice is an error, as RT.map finds it, at `pos`
# (the literal, where its keys are evaluated). An array map is checked pair
# by pair and names the first key of the first pair that repeats; a hash map
# names the key that repeats one before it.
proc rtMakeMap*(kvs: openArray[RtVal], pos: RtPos): RtVal =
  let small = kvs.len div 2 <= rtArrayMapMax
  var m = (if small: rtEmptyArrayMap() else: rtEmptyHashMap())
  var k = 0
  while k + 1 < kvs.len:
    let before = m.cnt
    m = rtMapAssoc(m, kvs[k], kvs[k + 1], pos)
    if m.cnt == before:
      if small:
        for i in countup(0, kvs.len - 2, 2):
          for j in countup(i + 2, kvs.len - 2, 2):
            if rtEquiv(kvs[i], kvs[j]): rtDuplicateKey(kvs[i], pos)
      rtDuplicateKey(kvs[k], pos)
    k += 2
  rtMapVal(m)

proc rtMakeMap*(kvs: openArray[RtVal]): RtVal = rtMakeMap(kvs, 0)

# ---------------------------------------------------------------- sets

proc rtSetVal(s: RtSetRef): RtVal {.inline.} = RtVal(kind: rtkSet, set: s)

# A set that holds x already is itself (its element, not x, stays).
proc rtSetConj(s: RtSetRef, x: RtVal, pos: RtPos): RtSetRef =
  let m = rtMapAssoc(s.m, x, x, pos)
  if m.cnt == s.m.cnt: s else: RtSetRef(m: m)

proc rtSetDisj(s: RtSetRef, x: RtVal, pos: RtPos): RtSetRef =
  let m = rtMapWithout(s.m, x, pos)
  if m == s.m: s else: RtSetRef(m: m)

proc rtEmptyHashSet(): RtSetRef = RtSetRef(m: rtEmptyHashMap())

# A set literal #{...}; an element given twice is an error, at `pos`.
proc rtMakeSet*(items: openArray[RtVal], pos: RtPos): RtVal =
  var s = rtEmptyHashSet()
  for x in items:
    let before = s.m.cnt
    s = rtSetConj(s, x, pos)
    if s.m.cnt == before: rtDuplicateKey(x, pos)
  rtSetVal(s)

proc rtMakeSet*(items: openArray[RtVal]): RtVal = rtMakeSet(items, 0)
