## pellux_runtime: the values and primitive functions that the Nim code of
## `pellux build` and `pellux exec` calls, with Clojure 1.11's meaning.
##
## The text works both as a module of its own (`import pellux_runtime`) and
## pasted verbatim at the top of a generated module, so every top-level name,
## exported or not, begins with `rt`/`Rt` (generated user names never do), and
## importing it runs nothing but the definitions of a few constants.
##
## It is written as several files by job, joined here by `include` lines; the
## build expands those lines, so that the module that `build` writes beside a
## program is this one text, whole.
##
## Exported API (compile with `--mm:orc -d:release`):
##   types   RtKind (rtkUnbound rtkNil rtkBool rtkInt rtkFloat rtkChar rtkBig
##           rtkRatio rtkDecimal rtkString rtkKeyword rtkSymbol rtkList
##           rtkVector rtkMap rtkSet rtkSeq rtkFn rtkRegex rtkVar), RtVal (a
##           16-byte object, field `kind`: numbers, characters, booleans and
##           nil inside it, every other kind one reference; its zero value is
##           rtkUnbound, a global not yet set, which `v.isNil` tests), RtPos
##           (= int: a source position, line*65536+col while the line is
##           below 32768 and the column below 65536, else line shl 32 + col,
##           which is never below 2^32),
##           RtFnImpl = proc (args: openArray[RtVal]): RtVal {.closure.},
##           RtError (CatchableError with `cls`, `pos`)
##   values  rtNil rtTrue rtFalse; rtInt(int64) rtFloat(float64: any, ##Inf
##           and ##NaN too) rtBool(bool) rtChar(UTF-16 unit)
##           rtSame(a, b) or a == b: identity, as Java's == on boxes
##           rtStr(string) rtKeyword(text) rtSymbol(text): "name" or
##           "ns/name", the keyword without its colon
##           rtMakeList(openArray[RtVal]) rtMakeVector(openArray[RtVal])
##           rtLiteral(description): a large constant (rt_literal.nim)
##           rtTruthy(v): bool
##   data    (literals the emitter builds, once per program where it can)
##           rtBigInt(digits): 1N, or an integer past 64 bits
##           rtRatioLit(num, den): 1/2 from reduced decimal texts, den > 1
##           rtBigDec(text): 1.50M from "1.50" (sign, point, exponent)
##           rtMakeMap(openArray[RtVal]): {k v ...} from k, v, k, v...: an
##             array map up to 8 entries (printed in insertion order), a
##             hash map in Clojure's layout above; a key given twice throws
##             IllegalArgumentException "Duplicate key: K"
##           rtMakeSet(openArray[RtVal]): #{...}, the same for elements;
##             both with a position too, for a literal whose elements are
##             evaluated, which fails there
##           rtRegex(source): #"..." with its source kept raw
##           rtVar(qualifiedName, getter: proc (): RtVal {.closure.}):
##             #'user/x, whose deref (and call) reads getter()
##   fns     rtFn(name, arity, impl) rtCall(f, args, pos): functions, and
##           keywords, symbols, maps, sets, vectors and vars as Clojure
##           calls them; rtArityError(given, name, pos) rtUnbound(name, pos)
##   errors  rtThrow(cls, msg, pos) rtRunProgram(sourcePath, body)
##   text    rtPrStr(v): string (readable, as `pr-str`)
##           rtPrintStr(v): string (as `print-str`)
##           rtToStr(v): string (as `str` of one value)
##   builtins: rtBuiltinTable (rt_builtins.nim) lists every one: its Clojure
##     name, the Nim name of its variadic entry rtNAME(args: openArray[RtVal],
##     pos), the counts of arguments it takes, and whether it has the direct
##     overloads rtNAME(a, pos) and rtNAME(a, b, pos). Besides those:
##     rtNth(coll, idx, notFound, pos)
##   bool fast paths: rtEqB rtLtB rtGtB rtLeB rtGeB (a, b, pos): bool,
##     rtIsZeroB rtIsPosB rtIsNegB (a, pos): bool
##   rtBuiltin(name): the function value of a Clojure name ("+", "nil?", ...)
##   primitive paths, called where an operand's static type is a primitive
##   (see the emitter) and the boxed result would differ, all (a, b, pos):
##     rtDivD (/ with a double), rtSubD (- with a double),
##     rtSubL (- of two longs), rtQuotL rtRemL (quot and rem of two longs),
##     rtMaxD rtMinD (max/min of two doubles),
##     rtEqD (= of two doubles), rtEqDB (the same as a bool);
##     rtBoxD(v): a primitive double local used as a value (a NaN afresh)
##
## The data: values are immutable and persistent. A vector is a 32-way trie
## with a tail (conj and assoc share all they do not change); a map of up to
## eight entries is an array in insertion order and a larger one a hash trie
## laid out as Clojure's PersistentHashMap, under Clojure's own hash values,
## so maps and sets print in Clojure's order; sorted maps and sets are
## balanced trees under `compare`. Strings keep UTF-8 and count and index in
## Java's UTF-16 units (ASCII directly, any other text through its units,
## built once). Equality and hashing are Clojure's: (= 1 1.0) is false,
## (= [1 2] '(1 2)) true, maps and sets equal by content.

import system/formatfloat

# The host pieces first: they stand on nothing of the values.
include rt_host_errors
include rt_unicode_tables
include rt_chars
include rt_regex
include rt_format
include rt_host_numbers
include rt_text
include rt_sort
include rt_values
include rt_bigint
include rt_strings
include rt_hash
include rt_numbers
include rt_vector
include rt_hashmap
include rt_sorted
include rt_seqs
include rt_equality
include rt_print
include rt_data
include rt_literal
include rt_errors
include rt_classes
include rt_state
include rt_fns
include rt_forms
include rt_builtins
include rt_multi
include rt_transduce
include rt_lazy
include rt_seqlib
include rt_hostlib
include rt_stringlib
include rt_setwalk
include rt_io
include rt_edn
include rt_pprint
include rt_library

# ---------------------------------------------------------------- the program

# Positions of the usual size stay short in the generated text; the longer
# form begins at 2^32, where the short one cannot reach.
proc rtLineOf(pos: RtPos): int = (if pos < (1 shl 32): pos shr 16 else: pos shr 32)
proc rtColumnOf(pos: RtPos): int = (if pos < (1 shl 32): pos and 0xFFFF else: pos and ((1 shl 32) - 1))

# The report of an error that ends the program, as stderr gets it.
proc rtReportText(sourcePath, cls, msg: string, pos: RtPos): string =
  result = sourcePath
  if pos > 0:
    result.add ':'
    result.add $rtLineOf(pos)
    result.add ':'
    result.add $rtColumnOf(pos)
  result.add ": error: "
  result.add msg
  result.add "\nError: unhandled exception: "
  result.add msg
  result.add " ["
  result.add cls
  result.add "]\n"

proc rtReport(sourcePath, cls, msg: string, pos: RtPos) =
  flushFile(stdout)
  stderr.write rtReportText(sourcePath, cls, msg, pos)
  flushFile(stderr)

# Deep recursion ends in SIGSEGV on a full stack. A handler on a stack of
# its own still flushes what the program printed and reports the overflow
# as Clojure's StackOverflowError, with status 1; a fault anywhere else (far
# from the stack) is reported as the illegal access it is. The handler can
# only reach its texts through globals, set once before the program starts.
type
  RtSigInfo {.importc: "siginfo_t", header: "<signal.h>".} = object
    si_addr: pointer
  RtSigStack {.importc: "stack_t", header: "<signal.h>".} = object
    ss_sp: pointer
    ss_flags: cint
    ss_size: csize_t
  RtSigSet {.importc: "sigset_t", header: "<signal.h>".} = object
  RtSigAction {.importc: "struct sigaction", header: "<signal.h>".} = object
    sa_sigaction: proc (sig: cint, info: ptr RtSigInfo, context: pointer) {.noconv.}
    sa_mask: RtSigSet
    sa_flags: cint

proc rtSigaltstack(ss, old: ptr RtSigStack): cint {.importc: "sigaltstack", header: "<signal.h>".}
proc rtSigaction(sig: cint, act, old: ptr RtSigAction): cint {.importc: "sigaction", header: "<signal.h>".}
proc rtSigemptyset(mask: ptr RtSigSet): cint {.importc: "sigemptyset", header: "<signal.h>".}
proc rtWriteFd(fd: cint, buf: pointer, n: csize_t): int {.importc: "write", header: "<unistd.h>".}
proc rtIsatty(fd: cint): cint {.importc: "isatty", header: "<unistd.h>".}
proc rtExitNow(status: cint) {.importc: "_exit", header: "<unistd.h>", noreturn.}
proc rtCFlush(f: File): cint {.importc: "fflush", header: "<stdio.h>".}
var rtSigSegvConst {.importc: "SIGSEGV", header: "<signal.h>".}: cint
var rtSaOnStack {.importc: "SA_ONSTACK", header: "<signal.h>".}: cint
var rtSaSigInfo {.importc: "SA_SIGINFO", header: "<signal.h>".}: cint

type
  RtRlimit {.importc: "struct rlimit", header: "<sys/resource.h>".} = object
    rlim_cur, rlim_max: culong
proc rtGetrlimit(resource: cint, limit: ptr RtRlimit): cint {.importc: "getrlimit", header: "<sys/resource.h>".}
proc rtSetrlimit(resource: cint, limit: ptr RtRlimit): cint {.importc: "setrlimit", header: "<sys/resource.h>".}
var rtRlimitStackConst {.importc: "RLIMIT_STACK", header: "<sys/resource.h>".}: cint

var rtOverflowText, rtAccessText, rtOutOfMemoryText: string
var rtStackTop, rtStackWindow: uint

proc rtOnSegv(sig: cint, info: ptr RtSigInfo, context: pointer) {.noconv.} =
  discard rtCFlush(stdout)
  # The stack grows down from near rtStackTop, at most as far as its limit
  # (and the guard gap below it); a nil access lands near address 0, and
  # the heap lies further away.
  let at = cast[uint](info.si_addr)
  let onStack = at < rtStackTop and at + rtStackWindow > rtStackTop
  let text = (if onStack: addr rtOverflowText else: addr rtAccessText)
  discard rtWriteFd(2, addr text[][0], csize_t(text[].len))
  rtExitNow(1)

# The stack the program may use: the limit it was started with, but at
# most 1 GiB, so that an endless recursion under `ulimit -s unlimited` ends
# as a stack overflow too, not by taking all memory.
proc rtBoundStack(): uint =
  const most = 1'u shl 30
  var limit: RtRlimit
  if rtGetrlimit(rtRlimitStackConst, addr limit) != 0: return most
  if uint(limit.rlim_cur) > most:
    limit.rlim_cur = culong(most)
    discard rtSetrlimit(rtRlimitStackConst, addr limit)
  min(uint(limit.rlim_cur), most)

proc rtCatchStackOverflow(sourcePath: string, stackTop: uint) =
  rtOverflowText = rtReportText(sourcePath, "StackOverflowError", "stack overflow", 0)
  rtAccessText = rtReportText(sourcePath, "SIGSEGV", "illegal storage access", 0)
  rtStackTop = stackTop
  rtStackWindow = rtBoundStack() + (1'u shl 24)
  const altSize = 1 shl 16
  var alt = RtSigStack(ss_sp: allocShared0(altSize), ss_flags: 0, ss_size: csize_t(altSize))
  discard rtSigaltstack(addr alt, nil)
  var act: RtSigAction
  discard rtSigemptyset(addr act.sa_mask)
  act.sa_sigaction = rtOnSegv
  act.sa_flags = rtSaOnStack or rtSaSigInfo
  discard rtSigaction(rtSigSegvConst, addr act, nil)

# nim's allocator calls this when the system gives no more memory, where
# nothing may be allocated: the report was made at the start.
proc rtOnOutOfMemory() {.nimcall, tags: [], gcsafe, raises: [].} =
  {.cast(gcsafe).}:
    discard rtCFlush(stdout)
    discard rtWriteFd(2, addr rtOutOfMemoryText[0], csize_t(rtOutOfMemoryText.len))
  rtExitNow(1)

proc rtSetvbuf(f: File, buf: pointer, mode: cint, size: csize_t): cint {.importc: "setvbuf", header: "<stdio.h>".}
var rtLineBuffered {.importc: "_IOLBF", header: "<stdio.h>".}: cint
proc rtSignal(sig: cint, handler: pointer): pointer {.importc: "signal", header: "<signal.h>".}
var rtSigPipeConst {.importc: "SIGPIPE", header: "<signal.h>".}: cint

proc rtRunProgram*(sourcePath: string, body: proc ()) =
  var here = 0
  rtCatchStackOverflow(sourcePath, cast[uint](addr here))
  rtOutOfMemoryText = rtReportText(sourcePath, "OutOfMemoryError", "out of memory", 0)
  outOfMemHook = rtOnOutOfMemory
  # nim ignores SIGPIPE, which would make a closed pipe an error to report;
  # a program whose reader has gone ends quietly by the signal, as
  # `yes | head -1` does.
  discard rtSignal(rtSigPipeConst, nil)
  # Each line goes out when it is complete, as Clojure's println flushes
  # it, so that a program that is interrupted or killed has still written
  # every line it printed. (glibc takes the size only with a buffer given.)
  if rtIsatty(1) == 0: discard rtSetvbuf(stdout, allocShared(1 shl 16), rtLineBuffered, csize_t(1 shl 16))
  rtTakeCommandLine()
  try:
    body()
  except RtError as e:
    rtReport(sourcePath, e.cls, e.msg, e.pos)
    quit(1)
  except CatchableError as e:
    rtReport(sourcePath, $e.name, e.msg, 0)
    quit(1)
  except OutOfMemDefect:
    rtReport(sourcePath, "OutOfMemoryError", "out of memory", 0)
    quit(1)
  except Defect as e:
    rtReport(sourcePath, $e.name, e.msg, 0)
    quit(1)
  flushFile(stdout)
  quit(0)
