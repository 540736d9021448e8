# Part of pellux_runtime.nim (joined to it by `include`): the persistent
# vector, Clojure's 32-way trie with its last elements in a tail. nth walks
# at most a few levels, conj touches the tail alone (or, once in 32 times,
# one path of the trie), and a vector that others still hold is never
# copied: each shares what it does not change.
#
# The count lives in the value (RtVal.aux), not in the heap object, so that
# vectors grown from one another by conj share one object and a conj that
# appends to the shared tail allocates nothing.

const rtVecBits = 5
const rtVecWidth = 32

proc rtVecCount(v: RtVal): int {.inline.} = int(v.aux)

proc rtVecOf(r: RtVecRef, cnt: int): RtVal {.inline.} =
  RtVal(kind: rtkVector, aux: uint32(cnt), vec: r)

proc rtTailOff(cnt: int): int {.inline.} =
  if cnt < rtVecWidth: 0 else: ((cnt - 1) shr rtVecBits) shl rtVecBits

proc rtEmptyVec(): RtVal =
  rtVecOf(RtVecRef(shift: rtVecBits, root: RtVecNode(), tail: RtVecNode()), 0)

# The leaf that holds index i (0 <= i < count). The walk down borrows each
# node ({.cursor.}): a lookup touches no reference count.
proc rtVecLeaf(r: RtVecRef, cnt, i: int): RtVecNode {.inline.} =
  if i >= rtTailOff(cnt): return r.tail
  var node {.cursor.} = r.root
  var level = r.shift
  while level > 0:
    node = node.kids[(i shr level) and (rtVecWidth - 1)]
    level -= rtVecBits
  node

proc rtVecAt(v: RtVal, i: int): RtVal {.inline.} =
  let r {.cursor.} = v.vec
  if i >= rtTailOff(rtVecCount(v)): return r.tail.items[i and (rtVecWidth - 1)]
  var node {.cursor.} = r.root
  var level = r.shift
  while level > 0:
    node = node.kids[(i shr level) and (rtVecWidth - 1)]
    level -= rtVecBits
  node.items[i and (rtVecWidth - 1)]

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

proc rtVecConj(v: RtVal, x: RtVal): RtVal =
  let r {.cursor.} = v.vec
  let cnt = rtVecCount(v)
  let tailLen = cnt - rtTailOff(cnt)
  if tailLen < rtVecWidth:
    # The tail leaf is extended in place when no longer vector has taken
    # the slot after this one's elements: the new vector is the same
    # object with one more counted.
    if r.tail.items.len == tailLen and not r.entry:
      r.tail.items.add x
      return rtVecOf(r, cnt + 1)
    var tail = RtVecNode(items: newSeqOfCap[RtVal](rtVecWidth))
    for k in 0 ..< tailLen: tail.items.add r.tail.items[k]
    tail.items.add x
    return rtVecOf(RtVecRef(shift: r.shift, root: r.root, tail: tail), cnt + 1)
  var root: RtVecNode
  var shift = r.shift
  if (cnt shr rtVecBits) > (1 shl r.shift):
    root = RtVecNode(kids: @[r.root, rtVecNewPath(r.shift, r.tail)])
    shift += rtVecBits
  else:
    root = rtVecPushTail(cnt, r.shift, r.root, r.tail)
  var tail = RtVecNode(items: newSeqOfCap[RtVal](rtVecWidth))
  tail.items.add x
  rtVecOf(RtVecRef(shift: shift, root: root, tail: tail), cnt + 1)

proc rtVecDoAssoc(level: int, node: RtVecNode, i: int, x: RtVal): RtVecNode =
  if level == 0:
    result = RtVecNode(items: node.items)
    result.items[i and (rtVecWidth - 1)] = x
  else:
    result = RtVecNode(kids: node.kids)
    let sub = (i shr level) and (rtVecWidth - 1)
    result.kids[sub] = rtVecDoAssoc(level - rtVecBits, node.kids[sub], i, x)

# The vector with index i (0 <= i < count) replaced.
proc rtVecAssoc(v: RtVal, i: int, x: RtVal): RtVal =
  let r = v.vec
  let cnt = rtVecCount(v)
  let off = rtTailOff(cnt)
  if i >= off:
    var tail = RtVecNode(items: r.tail.items[0 ..< cnt - off])
    tail.items[i - off] = x
    return rtVecOf(RtVecRef(shift: r.shift, root: r.root, tail: tail), cnt)
  rtVecOf(RtVecRef(shift: r.shift, root: rtVecDoAssoc(r.shift, r.root, i, x), tail: r.tail), cnt)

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

# The vector without its last element (count > 0).
proc rtVecPop(v: RtVal): RtVal =
  let r = v.vec
  let cnt = rtVecCount(v)
  if cnt == 1: return rtEmptyVec()
  if cnt - rtTailOff(cnt) > 1 and not r.entry: return rtVecOf(r, cnt - 1)
  if cnt - rtTailOff(cnt) > 1:
    return rtVecOf(RtVecRef(shift: r.shift, root: r.root, tail: r.tail), cnt - 1)
  let tail = rtVecLeaf(r, cnt, cnt - 2)
  var root = rtVecPopTail(cnt, r.shift, r.root)
  var shift = r.shift
  if root == nil: root = RtVecNode()
  if shift > rtVecBits and root.kids.len == 1:
    root = root.kids[0]
    shift -= rtVecBits
  rtVecOf(RtVecRef(shift: shift, root: root, tail: tail), cnt - 1)

# The elements in order, a leaf at a time.
iterator rtVecItems(v: RtVal): RtVal =
  let cnt = rtVecCount(v)
  var i = 0
  while i < cnt:
    let leaf {.cursor.} = rtVecLeaf(v.vec, cnt, i)
    let n = min(rtVecWidth, cnt - i)
    for k in 0 ..< n: yield leaf.items[k]
    i += rtVecWidth

proc rtVecFrom(items: openArray[RtVal]): RtVal =
  result = rtEmptyVec()
  for x in items: result = rtVecConj(result, x)

proc rtMakeVector*(items: openArray[RtVal]): RtVal = rtVecFrom(items)

# A map entry: a vector of two that is also a key and its value. Its object
# is its own: nothing appends to it in place.
proc rtMapEntry(key, val: RtVal): RtVal =
  var tail = RtVecNode(items: @[key, val])
  rtVecOf(RtVecRef(shift: rtVecBits, root: RtVecNode(), tail: tail, entry: true), 2)
