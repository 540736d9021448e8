# Part of pellux_runtime.nim (joined to it by `include`): the maps that
# Clojure prints in its own order. A map of up to eight entries is an array
# of them in insertion order (PersistentArrayMap); a larger one is a hash
# trie laid out exactly as PersistentHashMap lays it out, with the same
# node kinds and the same thresholds between them, so that a walk of it
# meets the entries in the order Clojure prints them. Sets are maps from
# each element to itself.

const rtArrayMapMax = 8                 # entries; one more makes a hash map

proc rtPopcount(x: uint32): cint {.importc: "__builtin_popcount", nodecl.}

proc rtMask(hash: uint32, shift: int): int {.inline.} = int((hash shr shift) and 31)
proc rtBitpos(hash: uint32, shift: int): uint32 {.inline.} = 1'u32 shl rtMask(hash, shift)
proc rtBitIndex(bitmap, bit: uint32): int {.inline.} = int(rtPopcount(bitmap and (bit - 1)))

proc rtEmptyBitmapNode(): RtHNode = RtHNode(kind: rhBitmap)

# ---------------------------------------------------------------- the trie

proc rtHGet(node: RtHNode, hash: uint32, key: RtVal, val: var RtVal): bool =
  var n = node
  var shift = 0
  while n != nil:
    case n.kind
    of rhArray:
      n = n.kids[rtMask(hash, shift)]
      shift += 5
    of rhBitmap:
      let bit = rtBitpos(hash, shift)
      if (n.bitmap and bit) == 0: return false
      let k = rtBitIndex(n.bitmap, bit)
      if n.slots[k].kid != nil:
        n = n.slots[k].kid
        shift += 5
      elif rtEquiv(key, n.slots[k].key):
        val = n.slots[k].val
        return true
      else:
        return false
    of rhCollision:
      for slot in n.slots:
        if rtEquiv(key, slot.key):
          val = slot.val
          return true
      return false
  false

proc rtHAssoc(node: RtHNode, shift: int, hash: uint32, key, val: RtVal, added: var bool): RtHNode

# Two entries whose hash bits agree down to `shift`: a collision node when
# the whole hashes agree, otherwise the bitmap nodes that part them.
proc rtHCreateNode(shift: int, key1, val1: RtVal, hash2: uint32, key2, val2: RtVal): RtHNode =
  let hash1 = rtHashOf(key1)
  if hash1 == hash2:
    return RtHNode(kind: rhCollision, hash: hash1,
                   slots: @[RtHSlot(key: key1, val: val1), RtHSlot(key: key2, val: val2)])
  var ignored = false
  rtHAssoc(rtHAssoc(rtEmptyBitmapNode(), shift, hash1, key1, val1, ignored), shift, hash2, key2, val2, ignored)

# The node with key set to val; the same node where nothing changes.
proc rtHAssoc(node: RtHNode, shift: int, hash: uint32, key, val: RtVal, added: var bool): RtHNode =
  case node.kind
  of rhArray:
    let idx = rtMask(hash, shift)
    let kid = node.kids[idx]
    if kid == nil:
      result = RtHNode(kind: rhArray, kids: node.kids, used: node.used + 1)
      result.kids[idx] = rtHAssoc(rtEmptyBitmapNode(), shift + 5, hash, key, val, added)
    else:
      let n = rtHAssoc(kid, shift + 5, hash, key, val, added)
      if n == kid: return node
      result = RtHNode(kind: rhArray, kids: node.kids, used: node.used)
      result.kids[idx] = n
  of rhBitmap:
    let bit = rtBitpos(hash, shift)
    let idx = rtBitIndex(node.bitmap, bit)
    if (node.bitmap and bit) != 0:
      let kid = node.slots[idx].kid
      if kid != nil:
        let n = rtHAssoc(kid, shift + 5, hash, key, val, added)
        if n == kid: return node
        result = RtHNode(kind: rhBitmap, bitmap: node.bitmap, slots: node.slots)
        result.slots[idx].kid = n
      elif rtEquiv(key, node.slots[idx].key):
        if rtSame(val, node.slots[idx].val): return node
        result = RtHNode(kind: rhBitmap, bitmap: node.bitmap, slots: node.slots)
        result.slots[idx].val = val
      else:
        added = true
        result = RtHNode(kind: rhBitmap, bitmap: node.bitmap, slots: node.slots)
        result.slots[idx] = RtHSlot(kid: rtHCreateNode(shift + 5, node.slots[idx].key,
                                                      node.slots[idx].val, hash, key, val))
    else:
      let n = int(rtPopcount(node.bitmap))
      if n >= 16:
        # A full bitmap node becomes an array node of 32 kids.
        var kids = newSeq[RtHNode](32)
        kids[rtMask(hash, shift)] = rtHAssoc(rtEmptyBitmapNode(), shift + 5, hash, key, val, added)
        var j = 0
        for i in 0 ..< 32:
          if ((node.bitmap shr i) and 1) != 0:
            let slot = node.slots[j]
            if slot.kid != nil: kids[i] = slot.kid
            else:
              var ignored = false
              kids[i] = rtHAssoc(rtEmptyBitmapNode(), shift + 5, rtHashOf(slot.key), slot.key, slot.val, ignored)
            inc j
        return RtHNode(kind: rhArray, kids: kids, used: n + 1)
      added = true
      var slots = newSeqOfCap[RtHSlot](n + 1)
      for k in 0 ..< idx: slots.add node.slots[k]
      slots.add RtHSlot(key: key, val: val)
      for k in idx ..< n: slots.add node.slots[k]
      result = RtHNode(kind: rhBitmap, bitmap: node.bitmap or bit, slots: slots)
  of rhCollision:
    if hash == node.hash:
      for k, slot in node.slots:
        if rtEquiv(key, slot.key):
          if rtSame(val, slot.val): return node
          result = RtHNode(kind: rhCollision, hash: node.hash, slots: node.slots)
          result.slots[k].val = val
          return
      added = true
      result = RtHNode(kind: rhCollision, hash: node.hash, slots: node.slots)
      result.slots.add RtHSlot(key: key, val: val)
    else:
      let nest = RtHNode(kind: rhBitmap, bitmap: rtBitpos(node.hash, shift), slots: @[RtHSlot(kid: node)])
      result = rtHAssoc(nest, shift, hash, key, val, added)

proc rtHWithout(node: RtHNode, shift: int, hash: uint32, key: RtVal): RtHNode =
  case node.kind
  of rhArray:
    let idx = rtMask(hash, shift)
    let kid = node.kids[idx]
    if kid == nil: return node
    let n = rtHWithout(kid, shift + 5, hash, key)
    if n == kid: return node
    if n == nil:
      if node.used <= 8:
        # Packed back into a bitmap node of the remaining kids.
        result = RtHNode(kind: rhBitmap)
        for i in 0 ..< 32:
          if i != idx and node.kids[i] != nil:
            result.slots.add RtHSlot(kid: node.kids[i])
            result.bitmap = result.bitmap or (1'u32 shl i)
        return
      result = RtHNode(kind: rhArray, kids: node.kids, used: node.used - 1)
      result.kids[idx] = nil
    else:
      result = RtHNode(kind: rhArray, kids: node.kids, used: node.used)
      result.kids[idx] = n
  of rhBitmap:
    let bit = rtBitpos(hash, shift)
    if (node.bitmap and bit) == 0: return node
    let idx = rtBitIndex(node.bitmap, bit)
    let kid = node.slots[idx].kid
    if kid != nil:
      let n = rtHWithout(kid, shift + 5, hash, key)
      if n == kid: return node
      if n != nil:
        result = RtHNode(kind: rhBitmap, bitmap: node.bitmap, slots: node.slots)
        result.slots[idx].kid = n
        return
    elif not rtEquiv(key, node.slots[idx].key):
      return node
    if node.bitmap == bit: return nil
    result = RtHNode(kind: rhBitmap, bitmap: node.bitmap xor bit, slots: node.slots)
    result.slots.delete(idx)
  of rhCollision:
    for k, slot in node.slots:
      if rtEquiv(key, slot.key):
        if node.slots.len == 1: return nil
        result = RtHNode(kind: rhCollision, hash: node.hash, slots: node.slots)
        result.slots.delete(k)
        return
    result = node

# The entries in Clojure's order: a bitmap node's slots by hash bits, an
# array node's kids by index, each node below in place.
iterator rtHEntries(root: RtHNode): (RtVal, RtVal) =
  var stack: seq[(RtHNode, int)]
  if root != nil: stack.add((root, 0))
  while stack.len > 0:
    let (node, at) = stack[^1]
    let width = (if node.kind == rhArray: 32 else: node.slots.len)
    if at >= width:
      discard stack.pop()
      continue
    stack[^1][1] = at + 1
    case node.kind
    of rhArray:
      if node.kids[at] != nil: stack.add((node.kids[at], 0))
    of rhBitmap, rhCollision:
      let slot = node.slots[at]
      if slot.kid != nil: stack.add((slot.kid, 0))
      else: yield (slot.key, slot.val)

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
  let root = rtHAssoc((if m.root == nil: rtEmptyBitmapNode() else: m.root), 0, rtHashOf(key), key, val, added)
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
    let root = rtHWithout(m.root, 0, rtHashOf(key), key)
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
    m.root != nil and rtHGet(m.root, rtHashOf(key), key, val)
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

proc rtSetConj(s: RtSetRef, x: RtVal, pos: RtPos): RtSetRef =
  var old: RtVal
  if rtMapGet(s.m, x, old, pos): return s
  RtSetRef(m: rtMapAssoc(s.m, x, x, pos))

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
