# Part of pellux_runtime.nim (joined to it by `include`): the persistent
# vector, Clojure's 32-way trie with its last elements in a tail. nth walks
# at most a few levels, conj touches the tail alone (or, once in 32 times,
# one path of the trie), and a vector that others still hold is never
# copied: each shares what it does not change.

const rtVecBits = 5
const rtVecWidth = 32

proc rtVecTailOff(v: RtVecRef): int {.inline.} =
  if v.cnt < rtVecWidth: 0 else: ((v.cnt - 1) shr rtVecBits) shl rtVecBits

proc rtEmptyVecRef(): RtVecRef =
  RtVecRef(cnt: 0, shift: rtVecBits, root: RtVecNode(), tail: RtVecNode())

proc rtVecVal(v: RtVecRef): RtVal {.inline.} = RtVal(kind: rtkVector, vec: v)

# The leaf that holds index i (0 <= i < cnt).
proc rtVecLeaf(v: RtVecRef, i: int): RtVecNode {.inline.} =
  if i >= rtVecTailOff(v): return v.tail
  var node = v.root
  var level = v.shift
  while level > 0:
    node = node.kids[(i shr level) and (rtVecWidth - 1)]
    level -= rtVecBits
  node

proc rtVecAt(v: RtVecRef, i: int): RtVal {.inline.} =
  rtVecLeaf(v, i).items[i and (rtVecWidth - 1)]

proc rtVecNewPath(level: int, node: RtVecNode): RtVecNode =
  if level == 0: node else: RtVecNode(kids: @[rtVecNewPath(level - rtVecBits, node)])

# A copy of the path to the last leaf, with the full tail hung below it.
proc rtVecPushTail(cnt, level: int, parent, tailNode: RtVecNode): RtVecNode =
  let sub = ((cnt - 1) shr level) and (rtVecWidth - 1)
  result = RtVecNode(kids: parent.kids)
  let insert =
    if level == rtVecBits: tailNode
    elif sub < parent.kids.len: rtVecPushTail(cnt, level - rtVecBits, parent.kids[sub], tailNode)
    else: rtVecNewPath(level - rtVecBits, tailNode)
  if sub < result.kids.len: result.kids[sub] = insert
  else: result.kids.add insert

proc rtVecConj(v: RtVecRef, x: RtVal): RtVecRef =
  let tailLen = v.cnt - rtVecTailOff(v)
  if tailLen < rtVecWidth:
    # The tail leaf is extended in place when no longer vector has taken
    # the slot after this one's elements.
    var tail = v.tail
    if tail.items.len == tailLen:
      tail.items.add x
    else:
      tail = RtVecNode(items: v.tail.items[0 ..< tailLen])
      tail.items.add x
    return RtVecRef(cnt: v.cnt + 1, shift: v.shift, root: v.root, tail: tail)
  var root: RtVecNode
  var shift = v.shift
  if (v.cnt shr rtVecBits) > (1 shl v.shift):
    root = RtVecNode(kids: @[v.root, rtVecNewPath(v.shift, v.tail)])
    shift += rtVecBits
  else:
    root = rtVecPushTail(v.cnt, v.shift, v.root, v.tail)
  var tail = RtVecNode(items: newSeqOfCap[RtVal](rtVecWidth))
  tail.items.add x
  RtVecRef(cnt: v.cnt + 1, shift: shift, root: root, tail: tail)

proc rtVecFrom(items: openArray[RtVal]): RtVecRef =
  result = rtEmptyVecRef()
  for x in items: result = rtVecConj(result, x)

proc rtVecDoAssoc(level: int, node: RtVecNode, i: int, x: RtVal): RtVecNode =
  if level == 0:
    result = RtVecNode(items: node.items)
    result.items[i and (rtVecWidth - 1)] = x
  else:
    result = RtVecNode(kids: node.kids)
    let sub = (i shr level) and (rtVecWidth - 1)
    result.kids[sub] = rtVecDoAssoc(level - rtVecBits, node.kids[sub], i, x)

# The vector with index i (0 <= i < cnt) replaced.
proc rtVecAssoc(v: RtVecRef, i: int, x: RtVal): RtVecRef =
  let off = rtVecTailOff(v)
  if i >= off:
    var tail = RtVecNode(items: v.tail.items[0 ..< v.cnt - off])
    tail.items[i - off] = x
    return RtVecRef(cnt: v.cnt, shift: v.shift, root: v.root, tail: tail)
  RtVecRef(cnt: v.cnt, shift: v.shift, root: rtVecDoAssoc(v.shift, v.root, i, x), tail: v.tail)

# The trie without its last leaf, or nil where that leaves nothing.
proc rtVecPopTail(cnt, level: int, node: RtVecNode): RtVecNode =
  let sub = ((cnt - 2) shr level) and (rtVecWidth - 1)
  if level > rtVecBits:
    let child = rtVecPopTail(cnt, level - rtVecBits, node.kids[sub])
    if child == nil and sub == 0: return nil
    result = RtVecNode(kids: node.kids[0 ..< sub])
    if child != nil: result.kids.add child
  elif sub == 0: result = nil
  else: result = RtVecNode(kids: node.kids[0 ..< sub])

# The vector without its last element (cnt > 0).
proc rtVecPop(v: RtVecRef): RtVecRef =
  if v.cnt == 1: return rtEmptyVecRef()
  let off = rtVecTailOff(v)
  if v.cnt - off > 1:
    return RtVecRef(cnt: v.cnt - 1, shift: v.shift, root: v.root, tail: v.tail)
  let tail = rtVecLeaf(v, v.cnt - 2)
  var root = rtVecPopTail(v.cnt, v.shift, v.root)
  var shift = v.shift
  if root == nil: root = RtVecNode()
  if shift > rtVecBits and root.kids.len == 1:
    root = root.kids[0]
    shift -= rtVecBits
  RtVecRef(cnt: v.cnt - 1, shift: shift, root: root, tail: tail)

# The elements in order, a leaf at a time.
iterator rtVecItems(v: RtVecRef): RtVal =
  var i = 0
  while i < v.cnt:
    let leaf = rtVecLeaf(v, i)
    let n = min(rtVecWidth, v.cnt - i)
    for k in 0 ..< n: yield leaf.items[k]
    i += rtVecWidth

proc rtMakeVector*(items: openArray[RtVal]): RtVal = rtVecVal(rtVecFrom(items))

# A map entry: a vector of two that is also a key and its value.
proc rtMapEntry(key, val: RtVal): RtVal =
  var tail = RtVecNode(items: @[key, val])
  rtVecVal(RtVecRef(cnt: 2, shift: rtVecBits, root: RtVecNode(), tail: tail, entry: true))
