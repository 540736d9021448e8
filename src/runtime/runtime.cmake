# The Nim runtime inside the pellux binary: a build step turns
# src/runtime/pellux_runtime.nim into a C++ source in the build tree, compiled
# into pellux_core behind src/runtime/runtime_text.hpp.
set(pellux_runtime_nim ${PROJECT_SOURCE_DIR}/src/runtime/pellux_runtime.nim)
set(pellux_runtime_cpp ${PROJECT_BINARY_DIR}/generated/runtime_text.cpp)
add_custom_command(
  OUTPUT ${pellux_runtime_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${pellux_runtime_nim} -DOUTPUT=${pellux_runtime_cpp}
          -P ${PROJECT_SOURCE_DIR}/src/runtime/embed_text.cmake
  DEPENDS ${pellux_runtime_nim} ${PROJECT_SOURCE_DIR}/src/runtime/embed_text.cmake
  COMMENT "Embedding the Nim runtime"
  VERBATIM)
target_sources(pellux_core PRIVATE ${pellux_runtime_cpp})
