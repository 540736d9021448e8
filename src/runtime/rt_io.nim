# Part of pellux_runtime.nim (joined to it by `include`): input and output
# as scripts use them: *in* and read-line, readers of standard input and of
# files with line-seq over them, slurp and spit, flush, the methods of
# readers and writers that scripts call, and *command-line-args*. The
# writers and *out* and *err* are rt_print's, which prints through them.
#
# A reader made over another reader reads through it, and every reader of
# standard input through the one C stream, so that read-line and a
# line-seq over (BufferedReader. *in*) take turns on the same lines as they
# do in Clojure.

type
  RtReader = ref object of RtObject
    file: File                          # a file or standard input, or nil
    source: RtReader                    # the reader it reads through, or nil
    text: string                        # a StringReader's, read from `at` on
    at: int
    cls: string
    own: bool                           # a file it opened, which .close closes
    closed: bool

var rtEof {.importc: "EOF", header: "<stdio.h>".}: cint
var rtErrno {.importc: "errno", header: "<errno.h>".}: cint
proc rtCGetc(f: File): cint {.importc: "getc", header: "<stdio.h>".}
proc rtCUngetc(c: cint, f: File): cint {.importc: "ungetc", header: "<stdio.h>".}
proc rtCFopen(path, mode: cstring): File {.importc: "fopen", header: "<stdio.h>".}
proc rtCFclose(f: File): cint {.importc: "fclose", header: "<stdio.h>".}
proc rtCFerror(f: File): cint {.importc: "ferror", header: "<stdio.h>".}
proc rtCStrerror(code: cint): cstring {.importc: "strerror", header: "<string.h>".}

method rtObjClass(o: RtReader): string {.locks: "unknown".} = o.cls

proc rtReaderVal(file: File, cls: string, own: bool): RtVal =
  RtVal(kind: rtkObject, obj: RtReader(file: file, cls: cls, own: own))

# The reader that holds the input of `r`: a file, or a string.
proc rtInputOf(r: RtReader): RtReader =
  result = r
  while result.source != nil: result = result.source

proc rtGetChar(r: RtReader): cint =
  if r.file != nil: return rtCGetc(r.file)
  if r.at >= r.text.len: return rtEof
  result = cint(r.text[r.at])
  inc r.at

proc rtUngetChar(r: RtReader, c: cint) =
  if r.file != nil: discard rtCUngetc(c, r.file) else: dec r.at

# *in*, which binding may rebind to another reader.
var rtIn* = rtReaderVal(stdin, "clojure.lang.LineNumberingPushbackReader", false)

# A reader is closed when it or one it reads through is.
proc rtCheckOpen(r: RtReader, pos: RtPos) =
  var each = r
  while each != nil:
    if each.closed: rtThrow("IOException", "Stream closed", pos)
    each = each.source

proc rtReaderOf(v: RtVal, pos: RtPos): RtReader =
  if v.kind == rtkObject and v.obj of RtReader:
    let r = RtReader(v.obj)
    rtCheckOpen(r, pos)
    return r
  rtCastError(v, "java.io.Reader", pos)

# Java's message for a file it cannot open: the path, then the reason.
proc rtFileNotFound(path: string, code: cint, pos: RtPos) {.noreturn.} =
  rtThrow("FileNotFoundException", path & " (" & $rtCStrerror(code) & ")", pos)

# A file opened for reading. C opens a directory as well, and only the
# first read tells, where Java refuses at once.
proc rtOpenRead(path: string, pos: RtPos): File =
  result = rtCFopen(cstring(path), "rb")
  if result == nil: rtFileNotFound(path, rtErrno, pos)
  let c = rtCGetc(result)
  if c == rtEof and rtCFerror(result) != 0:
    let code = rtErrno
    discard rtCFclose(result)
    rtFileNotFound(path, code, pos)
  if c != rtEof: discard rtCUngetc(c, result)

# One line without its end, which is "\n", "\r\n" or a lone "\r" as for
# BufferedReader.readLine; false at the end of the input.
proc rtReadLineFrom(r: RtReader, line: var string): bool =
  line.setLen(0)
  var c = rtGetChar(r)
  if c == rtEof: return false
  while c != rtEof and c != cint('\n') and c != cint('\r'):
    line.add char(c)
    c = rtGetChar(r)
  if c == cint('\r'):
    let after = rtGetChar(r)
    if after != rtEof and after != cint('\n'): rtUngetChar(r, after)
  true

proc rtReadFile(f: File): string =
  var chunk: array[1 shl 14, char]
  while true:
    let n = f.readBuffer(addr chunk[0], chunk.len)
    if n <= 0: break
    let at = result.len
    result.setLen(at + n)
    copyMem(addr result[at], addr chunk[0], n)

proc rtReadRest(r: RtReader): string =
  let input = rtInputOf(r)
  if input.file != nil: return rtReadFile(input.file)
  result = input.text[min(input.at, input.text.len) .. ^1]
  input.at = input.text.len

proc rtNextLine(r: RtReader): RtVal =
  var line = ""
  if rtReadLineFrom(rtInputOf(r), line): rtStr(line) else: rtNil

proc rtReadLine*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 0, "clojure.core/read-line", pos)
  rtNextLine(rtReaderOf(rtIn, pos))

proc rtMReadLine*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, ".readLine", pos)
  rtNextLine(rtReaderOf(args[0], pos))

# (line-seq rdr): the first line at once, the rest as the seq is walked.
proc rtLinesOf(r: RtReader, pos: RtPos): RtVal =
  rtCheckOpen(r, pos)
  let line = rtNextLine(r)
  if line.kind == rtkNil: return rtNil
  rtConsCell(line, rtLazy(proc (): RtVal = rtLinesOf(r, pos)))

proc rtLineSeq*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "clojure.core/line-seq", pos)
  rtLinesOf(rtReaderOf(args[0], pos), pos)

# (clojure.java.io/reader x) and (java.io.BufferedReader. rdr): a reader
# of a file named by a string, or one more reader over another's input.
proc rtReaderOver(v: RtVal, cls: string, pos: RtPos): RtVal =
  RtVal(kind: rtkObject, obj: RtReader(source: rtReaderOf(v, pos), cls: cls))

proc rtBufferedOver(v: RtVal, pos: RtPos): RtVal = rtReaderOver(v, "java.io.BufferedReader", pos)

proc rtIoReader*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.java.io/reader", pos)
  if args[0].kind == rtkString:
    return rtReaderVal(rtOpenRead(args[0].str.s, pos), "java.io.BufferedReader", true)
  rtBufferedOver(args[0], pos)

proc rtNewBufferedReader*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "java.io.BufferedReader.", pos)
  rtBufferedOver(args[0], pos)

proc rtNewLineNumberingReader*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 2, "clojure.lang.LineNumberingPushbackReader.", pos)
  rtReaderOver(args[0], "clojure.lang.LineNumberingPushbackReader", pos)

# (java.io.StringReader. s), which with-in-str reads *in* from.
proc rtNewStringReader*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, "java.io.StringReader.", pos)
  RtVal(kind: rtkObject, obj: RtReader(text: rtStringArg(args[0], pos), cls: "java.io.StringReader"))

proc rtNewStringWriter*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 0, "java.io.StringWriter.", pos)
  rtWriterVal(nil, "java.io.StringWriter")

# (slurp f & opts): a file named by a string, or what is left of a reader.
# The options (:encoding) change nothing: text is UTF-8 throughout.
proc rtSlurp*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, -1, "clojure.core/slurp", pos)
  if args[0].kind == rtkString:
    let f = rtOpenRead(args[0].str.s, pos)
    defer: discard rtCFclose(f)
    return rtStr(rtReadFile(f))
  rtStr(rtReadRest(rtReaderOf(args[0], pos)))

proc rtHasOption(args: openArray[RtVal], at: int, name: string, pos: RtPos): bool =
  var k = at
  while k + 1 < args.len:
    if rtEqB(args[k], rtKeyword(name), pos): result = rtTruthy(args[k + 1])
    k += 2

# (spit f content & opts): the text of content into a file named by a
# string, in place of what it held, or after it with :append true.
proc rtSpit*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, -1, "clojure.core/spit", pos)
  let text = rtToStr(args[1])
  if args[0].kind == rtkObject and args[0].obj of RtWriter:
    rtWriteText(RtWriter(args[0].obj), text)
    return rtNil
  let path = rtStringArg(args[0], pos)
  let f = (if rtHasOption(args, 2, "append", pos): rtCFopen(cstring(path), "ab") else: rtCFopen(cstring(path), "wb"))
  if f == nil: rtFileNotFound(path, rtErrno, pos)
  let written = (if text.len == 0: 0 else: f.writeBuffer(unsafeAddr text[0], text.len))
  let closed = rtCFclose(f)
  if written != text.len or closed != 0: rtThrow("IOException", $rtCStrerror(rtErrno), pos)
  rtNil

proc rtFlushWriter(w: RtWriter) =
  if w.file != nil: flushFile(w.file)

proc rtFlush*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 0, "clojure.core/flush", pos)
  rtFlushWriter(rtWriterOf(rtOut, pos))
  rtNil

proc rtNewline*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 0, 0, "clojure.core/newline", pos)
  rtWriteOut("\n", pos)
  rtNil

proc rtMFlush*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, ".flush", pos)
  rtFlushWriter(rtWriterOf(args[0], pos))
  rtNil

# (.write w x): a string, or a character by its code, as Writer.write.
proc rtMWrite*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 2, 2, ".write", pos)
  let w = rtWriterOf(args[0], pos)
  case args[1].kind
  of rtkString: rtWriteText(w, args[1].str.s)
  of rtkInt, rtkChar: rtWriteText(w, rtToStr(rtCharOf(args[1], pos)))
  else: rtCastError(args[1], "java.lang.String", pos)
  rtNil

# System/out and System/err, the streams beneath *out* and *err*: what
# their .print and .println write goes there whatever *out* is bound to.
let rtSystemOut = rtWriterVal(stdout, "java.io.PrintStream")
let rtSystemErr = rtWriterVal(stderr, "java.io.PrintStream")

# (.print stream x) and (.println stream x?): x as String.valueOf gives it.
proc rtStreamPrint(args: openArray[RtVal], name: string, newline: bool, pos: RtPos) =
  rtLibArgs(args, (if newline: 1 else: 2), 2, name, pos)
  let w = rtWriterOf(args[0], pos)
  var text = (if args.len < 2: "" elif args[1].kind == rtkNil: "null" else: rtToStr(args[1]))
  if newline: text.add '\n'
  rtWriteText(w, text)

proc rtMPrint*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtStreamPrint(args, ".print", false, pos)
  rtNil

proc rtMPrintln*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtStreamPrint(args, ".println", true, pos)
  rtNil

# (.close x) on what with-open opens: a file reader lets its file go; the
# standard streams stay open for the rest of the program.
proc rtMClose*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtLibArgs(args, 1, 1, ".close", pos)
  let v = args[0]
  if v.kind == rtkObject and v.obj of RtReader:
    # Closing a reader closes the ones it reads through, as in Java.
    var r = RtReader(v.obj)
    while r != nil:
      if r.own and not r.closed: discard rtCFclose(r.file)
      r.closed = true
      r = r.source
  elif v.kind == rtkObject and v.obj of RtWriter:
    rtFlushWriter(RtWriter(v.obj))
  else:
    rtCastError(v, "java.io.Closeable", pos)
  rtNil

# *command-line-args*: the arguments after the program's name, as a seq of
# strings, or nil when there are none. Nim's own main keeps argv in these.
var rtCmdCount {.importc: "cmdCount".}: cint
var rtCmdLine {.importc: "cmdLine".}: cstringArray
var rtCommandLineArgs*: RtVal

proc rtTakeCommandLine() =
  var items: seq[RtVal]
  for k in 1 ..< int(rtCmdCount): items.add rtStr($rtCmdLine[k])
  rtCommandLineArgs = (if items.len == 0: rtNil else: rtMakeList(items))
