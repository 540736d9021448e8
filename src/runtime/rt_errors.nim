# Part of pellux_runtime.nim (joined to it by `include`): exceptions as
# values, the JVM's classes of them and their hierarchy, throw and catch,
# ex-info and the functions and methods that read an exception.
#
# Every error the runtime raises is an RtError with the short name of the
# class Clojure gives it; a catch turns it into an exception value of that
# class. An exception that the program throws travels as an RtThrown, which
# holds the value itself, so that catching it again gives the same value.

type
  RtThrowable = ref object of RtObject
    cls: string                         # the short class name: "ArithmeticException"
    message: RtVal                      # a string, or nil
    data: RtVal                         # ExceptionInfo's map
    cause: RtVal                        # the exception that caused it, or nil
    pos: RtPos                          # where it was first thrown; 0 before

  RtThrown* = object of RtError
    value: RtVal

# Each class with its superclass and its package, as the JVM has them.
const rtThrowableClasses = [
  ("Throwable", "Object", "java.lang."),
  ("Exception", "Throwable", "java.lang."),
  ("Error", "Throwable", "java.lang."),
  ("AssertionError", "Error", "java.lang."),
  ("StackOverflowError", "Error", "java.lang."),
  ("RuntimeException", "Exception", "java.lang."),
  ("ArithmeticException", "RuntimeException", "java.lang."),
  ("IllegalArgumentException", "RuntimeException", "java.lang."),
  ("NumberFormatException", "IllegalArgumentException", "java.lang."),
  ("ArityException", "IllegalArgumentException", "clojure.lang."),
  ("IllegalStateException", "RuntimeException", "java.lang."),
  ("IndexOutOfBoundsException", "RuntimeException", "java.lang."),
  ("StringIndexOutOfBoundsException", "IndexOutOfBoundsException", "java.lang."),
  ("ArrayIndexOutOfBoundsException", "IndexOutOfBoundsException", "java.lang."),
  ("NullPointerException", "RuntimeException", "java.lang."),
  ("ClassCastException", "RuntimeException", "java.lang."),
  ("UnsupportedOperationException", "RuntimeException", "java.lang."),
  ("ExceptionInfo", "RuntimeException", "clojure.lang."),
  ("IOException", "Exception", "java.io."),
  ("FileNotFoundException", "IOException", "java.io."),
]

proc rtClassEntry(cls: string): int =
  for k, entry in rtThrowableClasses:
    if entry[0] == cls: return k
  -1

proc rtQualifiedClass(cls: string): string =
  let k = rtClassEntry(cls)
  if k < 0: "java.lang." & cls else: rtThrowableClasses[k][2] & cls

# Whether class `cls` is `ancestor` or one of its subclasses; an error of a
# class the table lacks is a RuntimeException.
proc rtIsSubclass(cls, ancestor: string): bool =
  if ancestor == "Object": return true
  var current = cls
  if rtClassEntry(current) < 0: current = "RuntimeException"
  while current != "Object":
    if current == ancestor: return true
    current = rtThrowableClasses[rtClassEntry(current)][1]
  false

method rtObjClass(o: RtThrowable): string {.locks: "unknown".} = rtQualifiedClass(o.cls)

# Throwable.toString: the class, and the message after a colon when there
# is one; ExceptionInfo adds its data.
method rtObjText(o: RtThrowable): string {.locks: "unknown".} =
  result = rtQualifiedClass(o.cls)
  if o.message.kind != rtkNil:
    result.add ": "
    result.add rtToStr(o.message)
  if o.cls == "ExceptionInfo":
    result.add ' '
    result.add rtPrStr(o.data)

# Clojure prints an exception as #error with its stack trace, which has no
# counterpart here: the class and the message stand for it.
method rtObjWrite(o: RtThrowable, buf: var string, readably: bool) {.locks: "unknown".} =
  buf.add "#error {:cause "
  buf.add rtPrStr(o.message)
  buf.add ", :via [{:type "
  buf.add rtQualifiedClass(o.cls)
  buf.add ", :message "
  buf.add rtPrStr(o.message)
  if o.cls == "ExceptionInfo":
    buf.add ", :data "
    buf.add rtPrStr(o.data)
  buf.add "}]}"

proc rtThrowableOf(v: RtVal): RtThrowable {.inline.} =
  if v.kind == rtkObject and v.obj of RtThrowable: RtThrowable(v.obj) else: nil

proc rtMakeThrowable(cls: string, message, data, cause: RtVal): RtVal =
  RtVal(kind: rtkObject, obj: RtThrowable(cls: cls, message: message, data: data, cause: cause))

# The exception value of an error caught: the one thrown, or one made for
# an error of the runtime's own, with its class and message.
proc rtCaught*(e: ref RtError): RtVal =
  if e of ref RtThrown: return (ref RtThrown)(e).value
  result = rtMakeThrowable(e.cls, rtStr(e.msg), rtNil, rtNil)
  RtThrowable(result.obj).pos = e.pos

proc rtIsInstance*(v: RtVal, cls: string): bool =
  let t = rtThrowableOf(v)
  if t == nil: cls == "Object" and v.kind != rtkNil
  else: rtIsSubclass(t.cls, cls)

# (throw value): the position is where the exception is first thrown.
proc rtThrowValue*(v: RtVal, pos: RtPos): RtVal =
  let t = rtThrowableOf(v)
  if t == nil: rtCastError(v, "java.lang.Throwable", pos)
  if t.pos == 0: t.pos = pos
  # An uncaught exception's report names its message, "null" when it has none.
  let msg = if t.message.kind == rtkNil: "null" else: rtToStr(t.message)
  raise (ref RtThrown)(msg: msg, cls: t.cls, pos: t.pos, value: v)

proc rtNoCtor(cls: string, pos: RtPos) {.noreturn.} =
  rtThrow("IllegalArgumentException", "No matching ctor found for class " & rtQualifiedClass(cls), pos)

# (new Class args*) of an exception class: no arguments, a message, a
# message and a cause, or a cause alone (whose text is then the message);
# ExceptionInfo takes a message, a map and a cause.
proc rtNewThrowable*(cls: string, args: openArray[RtVal], pos: RtPos): RtVal =
  if cls == "ExceptionInfo":
    if args.len < 2 or args.len > 3 or args[0].kind notin {rtkString, rtkNil}: rtNoCtor(cls, pos)
    return rtMakeThrowable(cls, args[0], args[1], (if args.len == 3: args[2] else: rtNil))
  case args.len
  of 0: rtMakeThrowable(cls, rtNil, rtNil, rtNil)
  of 1:
    if args[0].kind in {rtkString, rtkNil}: return rtMakeThrowable(cls, args[0], rtNil, rtNil)
    let cause = rtThrowableOf(args[0])
    if cause == nil: rtNoCtor(cls, pos)
    rtMakeThrowable(cls, rtStr(rtObjText(cause)), rtNil, args[0])
  of 2:
    if args[0].kind notin {rtkString, rtkNil} or (args[1].kind != rtkNil and rtThrowableOf(args[1]) == nil):
      rtNoCtor(cls, pos)
    rtMakeThrowable(cls, args[0], rtNil, args[1])
  else: rtNoCtor(cls, pos)

# The methods programs call on an exception.
proc rtNeedThrowable(v: RtVal, pos: RtPos): RtThrowable =
  result = rtThrowableOf(v)
  if result == nil:
    if v.kind == rtkNil: rtThrow("NullPointerException", "Cannot invoke a method of nil", pos)
    rtThrow("IllegalArgumentException", "No matching method found for class " & rtClassName(v), pos)

proc rtGetMessage*(v: RtVal, pos: RtPos): RtVal = rtNeedThrowable(v, pos).message
proc rtGetLocalizedMessage*(v: RtVal, pos: RtPos): RtVal = rtNeedThrowable(v, pos).message
proc rtGetData*(v: RtVal, pos: RtPos): RtVal =
  let t = rtNeedThrowable(v, pos)
  if t.cls != "ExceptionInfo":
    rtThrow("IllegalArgumentException", "No matching method getData found taking 0 args for class " &
            rtQualifiedClass(t.cls), pos)
  t.data
proc rtGetCause*(v: RtVal, pos: RtPos): RtVal = rtNeedThrowable(v, pos).cause
proc rtToStringMethod*(v: RtVal, pos: RtPos): RtVal =
  if v.kind == rtkNil: rtNilTarget(pos)
  rtStr(rtToStr(v))

# ---------------------------------------------------------------- ex-info and its readers

proc rtExInfo*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 2, 3, "ex-info", pos)
  if args[1].kind != rtkMap and args[1].kind != rtkNil:
    rtCastError(args[1], "clojure.lang.IPersistentMap", pos)
  rtMakeThrowable("ExceptionInfo", args[0], (if args[1].kind == rtkNil: rtMakeMap([]) else: args[1]),
                  (if args.len == 3: args[2] else: rtNil))

proc rtExMessage*(a: RtVal, pos: RtPos): RtVal =
  let t = rtThrowableOf(a)
  if t == nil: rtNil else: t.message

proc rtExData*(a: RtVal, pos: RtPos): RtVal =
  let t = rtThrowableOf(a)
  if t == nil or t.cls != "ExceptionInfo": rtNil else: t.data

proc rtExCause*(a: RtVal, pos: RtPos): RtVal =
  let t = rtThrowableOf(a)
  if t == nil: rtNil else: t.cause

proc rtExMessage*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "ex-message", pos)
  rtExMessage(args[0], pos)

proc rtExData*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "ex-data", pos)
  rtExData(args[0], pos)

proc rtExCause*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, "ex-cause", pos)
  rtExCause(args[0], pos)

proc rtGetMessage*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, ".getMessage", pos)
  rtGetMessage(args[0], pos)

proc rtGetLocalizedMessage*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, ".getLocalizedMessage", pos)
  rtGetLocalizedMessage(args[0], pos)

proc rtGetData*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, ".getData", pos)
  rtGetData(args[0], pos)

proc rtGetCause*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, ".getCause", pos)
  rtGetCause(args[0], pos)

proc rtToStringMethod*(args: openArray[RtVal], pos: RtPos): RtVal =
  rtNeedArgs(args, 1, 1, ".toString", pos)
  rtToStringMethod(args[0], pos)
