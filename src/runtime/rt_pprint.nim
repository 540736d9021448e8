# Part of pellux_runtime.nim (joined to it by `include`): clojure.pprint/pprint
# of data, laid out as Clojure's pretty writer lays it out at its default
# right margin of 72.
#
# The value becomes a stream of tokens: text, the start and end of a logical
# block (a collection, or a map entry), and a linear newline between the
# items of each block. Clojure breaks a linear newline where its block has
# broken one already (or an inner block has), or where the text from it to
# the next newline of an enclosing block, laid flat, would reach the margin
# from the current column. A break indents to the column where its block's
# items start; the whitespace written just before a newline is dropped when
# it breaks, and is not counted in the column that decides.

const rtPrettyMargin = 72

type
  RtPpKind = enum ppText, ppStart, ppEnd, ppNewline

  RtPpToken = object
    kind: RtPpKind
    text: string                        # ppText: its text; ppStart, ppEnd: the prefix, the suffix
    space: string                       # ppText: the whitespace that ends it
    blk: int                            # the block that it starts, ends or breaks

  RtPpBlock = object
    parent: int                         # -1 at the top
    depth: int
    firstToken: int                     # its ppStart
    broken: bool
    indent: int

  RtPpDoc = object
    tokens: seq[RtPpToken]
    blocks: seq[RtPpBlock]
    open: seq[int]                      # the blocks being written, innermost last

proc rtPpText(d: var RtPpDoc, s: string) =
  var cut = s.len
  while cut > 0 and s[cut - 1] in {' ', '\t', '\n', '\r', '\f', '\v'}: dec cut
  d.tokens.add RtPpToken(kind: ppText, text: s[0 ..< cut], space: s[cut .. ^1])

proc rtPpStart(d: var RtPpDoc, prefix: string) =
  let parent = (if d.open.len > 0: d.open[^1] else: -1)
  let depth = (if parent < 0: 0 else: d.blocks[parent].depth + 1)
  d.blocks.add RtPpBlock(parent: parent, depth: depth, firstToken: d.tokens.len)
  d.open.add d.blocks.len - 1
  d.tokens.add RtPpToken(kind: ppStart, text: prefix, blk: d.blocks.len - 1)

proc rtPpEnd(d: var RtPpDoc, suffix: string) =
  d.tokens.add RtPpToken(kind: ppEnd, text: suffix, blk: d.open.pop())

proc rtPpNewline(d: var RtPpDoc) =
  d.tokens.add RtPpToken(kind: ppNewline, blk: d.open[^1])

# pprint's reader macros: (quote x) is 'x, and so on, for a list of two.
proc rtPpMacroChar(items: seq[RtVal]): string =
  if items.len != 2 or items[0].kind != rtkSymbol: return ""
  case items[0].name.full
  of "quote": "'"
  of "clojure.core/deref": "@"
  of "var": "#'"
  of "clojure.core/unquote": "~"
  else: ""

proc rtPpValue(d: var RtPpDoc, v: RtVal)

proc rtPpItems(d: var RtPpDoc, prefix, suffix: string, items: openArray[RtVal]) =
  rtPpStart(d, prefix)
  for k, x in items:
    if k > 0:
      rtPpText(d, " ")
      rtPpNewline(d)
    rtPpValue(d, x)
  rtPpEnd(d, suffix)

proc rtPpValue(d: var RtPpDoc, v: RtVal) =
  case v.kind
  of rtkVector, rtkSet, rtkList, rtkSeq:
    var items: seq[RtVal]
    for x in rtItems(v): items.add x
    if v.kind == rtkVector: rtPpItems(d, "[", "]", items)
    elif v.kind == rtkSet: rtPpItems(d, "#{", "}", items)
    else:
      let macroChar = rtPpMacroChar(items)
      if macroChar.len > 0:
        rtPpText(d, macroChar)
        rtPpValue(d, items[1])
      else:
        rtPpItems(d, "(", ")", items)
  of rtkMap:
    let ns = rtLiftedNs(v.map)
    rtPpStart(d, (if ns.len > 0: "#:" & ns & "{" else: "{"))
    var first = true
    for (k, x) in rtMapPairs(v.map):
      if not first:
        rtPpText(d, ", ")
        rtPpNewline(d)
      first = false
      rtPpStart(d, "")
      if ns.len > 0:
        rtPpText(d, (if k.kind == rtkKeyword: ":" else: "") & rtLocalName(k.name))
      else:
        rtPpValue(d, k)
      rtPpText(d, " ")
      rtPpNewline(d)
      rtPpValue(d, x)
      rtPpEnd(d, "")
    rtPpEnd(d, "}")
  else:
    rtPpText(d, rtPrStr(v))

proc rtPpWidth(t: RtPpToken): int =
  case t.kind
  of ppText: rtUnitLen(t.text) + t.space.len
  of ppStart, ppEnd: rtUnitLen(t.text)
  of ppNewline: 0

# Whether the section after the newline at k, laid flat, ends before the
# margin from `column`. It ends at the next newline of a block that holds
# the newline's own (one that began before it, at a smaller depth).
proc rtPpSectionFits(d: RtPpDoc, k, column: int): bool =
  let own = d.blocks[d.tokens[k].blk]
  var width = column
  for j in k + 1 ..< d.tokens.len:
    let t = d.tokens[j]
    if t.kind == ppNewline:
      let b = d.blocks[t.blk]
      if b.depth < own.depth and b.firstToken < k: return true
    width += rtPpWidth(t)
    if width >= rtPrettyMargin: return false
  true

proc rtPpLayout(d: var RtPpDoc): string =
  var column = 0
  var pending = ""
  template flushSpace() =
    result.add pending
    column += pending.len
    pending = ""
  for k in 0 ..< d.tokens.len:
    let t = d.tokens[k]
    case t.kind
    of ppText:
      flushSpace()
      result.add t.text
      column += rtUnitLen(t.text)
      pending = t.space
    of ppStart:
      flushSpace()
      result.add t.text
      column += rtUnitLen(t.text)
      d.blocks[t.blk].indent = column
    of ppEnd:
      flushSpace()
      result.add t.text
      column += rtUnitLen(t.text)
    of ppNewline:
      if d.blocks[t.blk].broken or not rtPpSectionFits(d, k, column):
        pending = ""
        result.add '\n'
        column = d.blocks[t.blk].indent
        for _ in 1 .. column: result.add ' '
        # a break in a block breaks every block around it
        var b = t.blk
        while b >= 0 and not d.blocks[b].broken:
          d.blocks[b].broken = true
          b = d.blocks[b].parent
  result.add '\n'

proc rtPrettyText*(v: RtVal): string =
  var d: RtPpDoc
  rtPpValue(d, v)
  rtPpLayout(d)

proc rtPrettyPrint*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.pprint/pprint", pos)
  rtWriteOut(rtPrettyText(args[0]), pos)
  rtNil
