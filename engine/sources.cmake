# The engine's sources, named once for every build that compiles them: zop_core, and the
# fuzz targets, which compile them again with the fuzzer's coverage. ZOP_ENGINE_PLATFORM
# is the one file of operating-system calls for the target.
set(ZOP_ENGINE_SOURCES text.cpp report.cpp bytes.cpp reader.cpp dict.cpp random.cpp pick.cpp
                       expand.cpp engine.cpp terminal.cpp)
list(TRANSFORM ZOP_ENGINE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
if(WIN32)
  set(ZOP_ENGINE_PLATFORM ${CMAKE_CURRENT_LIST_DIR}/platform_win32.cpp)
else()
  set(ZOP_ENGINE_PLATFORM ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cpp)
endif()
