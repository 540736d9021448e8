# Part of pellux_runtime.nim (joined to it by `include`): sorted maps and
# sets, a persistent AVL tree ordered by `compare` (Clojure's own is a
# red-black tree; only the order shows, and that is the comparator's).
# A key kept is the first one put in: assoc of an equal key replaces only
# the value, as PersistentTreeMap does.

proc rtTHeight(n: RtTNode): int {.inline.} = (if n == nil: 0 else: n.height)

proc rtTNode(key, val: RtVal, left, right: RtTNode): RtTNode =
  RtTNode(key: key, val: val, left: left, right: right,
          height: 1 + max(rtTHeight(left), rtTHeight(right)))

proc rtTBalance(key, val: RtVal, left, right: RtTNode): RtTNode =
  let hl = rtTHeight(left)
  let hr = rtTHeight(right)
  if hl > hr + 1:
    if rtTHeight(left.left) >= rtTHeight(left.right):
      rtTNode(left.key, left.val, left.left, rtTNode(key, val, left.right, right))
    else:
      let m = left.right
      rtTNode(m.key, m.val, rtTNode(left.key, left.val, left.left, m.left), rtTNode(key, val, m.right, right))
  elif hr > hl + 1:
    if rtTHeight(right.right) >= rtTHeight(right.left):
      rtTNode(right.key, right.val, rtTNode(key, val, left, right.left), right.right)
    else:
      let m = right.left
      rtTNode(m.key, m.val, rtTNode(key, val, left, m.left), rtTNode(right.key, right.val, m.right, right.right))
  else:
    rtTNode(key, val, left, right)

proc rtTCompare(m: RtMapRef, a, b: RtVal, pos: RtPos): int =
  if m.cmp.kind == rtkUnbound: return rtCompare(a, b, pos)
  # A comparator given as a function answers with a number (or a boolean,
  # as a predicate such as < does: true means a comes first).
  let r = rtCall(m.cmp, [a, b], pos)
  if r.kind == rtkBool:
    if r.b: return -1
    return (if rtTruthy(rtCall(m.cmp, [b, a], pos)): 1 else: 0)
  if r.kind == rtkInt: return (if r.i < 0: -1 elif r.i > 0: 1 else: 0)
  rtCastError(r, "java.lang.Number", pos)

proc rtTInsert(m: RtMapRef, n: RtTNode, key, val: RtVal, added: var bool, pos: RtPos): RtTNode =
  if n == nil:
    added = true
    return rtTNode(key, val, nil, nil)
  let c = rtTCompare(m, key, n.key, pos)
  if c < 0: rtTBalance(n.key, n.val, rtTInsert(m, n.left, key, val, added, pos), n.right)
  elif c > 0: rtTBalance(n.key, n.val, n.left, rtTInsert(m, n.right, key, val, added, pos))
  elif rtSame(val, n.val): n
  else: RtTNode(key: n.key, val: val, left: n.left, right: n.right, height: n.height)

proc rtTRemoveMin(n: RtTNode, minNode: var RtTNode): RtTNode =
  if n.left == nil:
    minNode = n
    return n.right
  rtTBalance(n.key, n.val, rtTRemoveMin(n.left, minNode), n.right)

proc rtTRemove(m: RtMapRef, n: RtTNode, key: RtVal, removed: var bool, pos: RtPos): RtTNode =
  if n == nil: return nil
  let c = rtTCompare(m, key, n.key, pos)
  if c < 0:
    let l = rtTRemove(m, n.left, key, removed, pos)
    if not removed: return n
    return rtTBalance(n.key, n.val, l, n.right)
  if c > 0:
    let r = rtTRemove(m, n.right, key, removed, pos)
    if not removed: return n
    return rtTBalance(n.key, n.val, n.left, r)
  removed = true
  if n.left == nil: return n.right
  if n.right == nil: return n.left
  var successor: RtTNode
  let right = rtTRemoveMin(n.right, successor)
  rtTBalance(successor.key, successor.val, n.left, right)

proc rtSortedAssoc(m: RtMapRef, key, val: RtVal, pos: RtPos): RtMapRef =
  var added = false
  let tree = rtTInsert(m, m.tree, key, val, added, pos)
  if tree == m.tree: return m
  RtMapRef(shape: rmsSorted, cnt: (if added: m.cnt + 1 else: m.cnt), tree: tree, cmp: m.cmp)

proc rtSortedWithout(m: RtMapRef, key: RtVal, pos: RtPos): RtMapRef =
  var removed = false
  let tree = rtTRemove(m, m.tree, key, removed, pos)
  if not removed: return m
  RtMapRef(shape: rmsSorted, cnt: m.cnt - 1, tree: tree, cmp: m.cmp)

proc rtSortedGet(m: RtMapRef, key: RtVal, val: var RtVal, pos: RtPos): bool =
  var n {.cursor.} = m.tree
  while n != nil:
    let c = rtTCompare(m, key, n.key, pos)
    if c == 0:
      val = n.val
      return true
    n = (if c < 0: n.left else: n.right)
  false

# In order, smallest first.
iterator rtTEntries(root: RtTNode): (RtVal, RtVal) =
  var stack: seq[RtTNode]
  var n = root
  while n != nil or stack.len > 0:
    while n != nil:
      stack.add n
      n = n.left
    n = stack.pop()
    yield (n.key, n.val)
    n = n.right

proc rtEmptySortedMap(): RtMapRef = RtMapRef(shape: rmsSorted)
