# Part of pellux_runtime.nim (joined to it by `include`): the error that the
# host pieces (patterns, formatting, number parsing)
# raise: a Java exception class and its message. They know nothing of
# source positions; the builtin that calls one turns it into the runtime's
# own error at the call.

type
  RtHostError* = object of CatchableError
    cls*: string

proc rtHostThrow*(cls, msg: string) {.noreturn.} =
  raise (ref RtHostError)(msg: msg, cls: cls)
