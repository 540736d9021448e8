# The Nim runtime inside the pellux binary: a build step joins
# src/runtime/pellux_runtime.nim and the rt_*.nim files it includes into one
# text and turns it into a C++ source in the build tree, compiled into
# pellux_core behind src/runtime/runtime_text.hpp. The joined text is kept
# beside it (generated/pellux_runtime.nim) for the tests that paste it.
set(pellux_runtime_nim ${PROJECT_SOURCE_DIR}/src/runtime/pellux_runtime.nim)
file(GLOB pellux_runtime_parts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/runtime/rt_*.nim)
set(pellux_runtime_cpp ${PROJECT_BINARY_DIR}/generated/runtime_text.cpp)
set(pellux_runtime_text ${PROJECT_BINARY_DIR}/generated/pellux_runtime.nim)
add_custom_command(
  OUTPUT ${pellux_runtime_cpp} ${pellux_runtime_text}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${pellux_runtime_nim} -DOUTPUT=${pellux_runtime_cpp}
          -DTEXT_OUTPUT=${pellux_runtime_text}
          -P ${PROJECT_SOURCE_DIR}/src/runtime/embed_text.cmake
  DEPENDS ${pellux_runtime_nim} ${pellux_runtime_parts} ${PROJECT_SOURCE_DIR}/src/runtime/embed_text.cmake
  COMMENT "Embedding the Nim runtime"
  VERBATIM)
target_sources(pellux_core PRIVATE ${pellux_runtime_cpp})
