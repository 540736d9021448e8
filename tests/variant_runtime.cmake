# Writes OUTPUT, the runtime INPUT with one statement more at its end, which
# a program built with it runs first: a changed runtime that shows itself.
# Run as: cmake -DINPUT=... -DOUTPUT=... -P variant_runtime.cmake
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}" "${text}\nstderr.write(\"variant runtime\\n\")\n")
