# Toolchain of the wasm preset: Debian's emscripten when it is installed. Without it the
# project configures for the host, and the module's tests report that they are skipped.
set(ZOP_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(EXISTS ${ZOP_EMSCRIPTEN_TOOLCHAIN})
  include(${ZOP_EMSCRIPTEN_TOOLCHAIN})
else()
  set(ZOP_WASM_WITHOUT_EMSCRIPTEN ON)
endif()
