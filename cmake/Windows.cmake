# The Windows build: zop.dll with the export table of engine/zop.def, kakugen.exe bound
# to it by ordinal, every program in one folder so that each finds zop.dll beside it,
# and GoogleTest built from source for the tests.
set(ZOP_DEF ${PROJECT_SOURCE_DIR}/engine/zop.def)
set(ZOP_PE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/pe_tables.cmake)

# zop.dll, not libzop.dll; CMake's import library (binds by name) is libzop.dll.a.
target_sources(zop PRIVATE ${ZOP_DEF})
set_target_properties(zop PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")

# The folder that the zip holds is laid out as Windows programs are: the programs, zop.dll
# and the sample dictionary side by side at the top, so that kakugen.exe run where it lies
# reads kakugen.dic beside it; the header, the import libraries, the CMake package and
# zop.pc below, in include\ and lib\; the rest of the documentation in doc\
# (cmake/WindowsFolder.cmake).
set(CMAKE_INSTALL_BINDIR .)
set(CMAKE_INSTALL_DOCDIR doc)
set(ZOP_SAMPLE_DIC_DIR .)
set(ZOP_SAMPLE_DIC kakugen.dic)

set(ZOP_RUNTIME_DIR ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ZOP_RUNTIME_DIR})
set_target_properties(zop kakugen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZOP_RUNTIME_DIR})

# The import library by ordinal: dlltool over a copy of zop.def whose exports are
# NONAME, so a program linked with it names no function, only the ordinals.
if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
endif()
set(ZOP_NONAME_DEF ${PROJECT_BINARY_DIR}/zop-ordinals.def)
set(ZOP_ORDINAL_IMPLIB ${PROJECT_BINARY_DIR}/libzop-ordinals.dll.a)
add_custom_command(OUTPUT ${ZOP_ORDINAL_IMPLIB}
  COMMAND ${CMAKE_COMMAND} -DACTION=noname -DDEF=${ZOP_DEF} -DOUT=${ZOP_NONAME_DEF}
          -P ${ZOP_PE_SCRIPT}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${ZOP_NONAME_DEF} --dllname zop.dll
          --output-lib ${ZOP_ORDINAL_IMPLIB}
  DEPENDS ${ZOP_DEF} ${ZOP_PE_SCRIPT}
  BYPRODUCTS ${ZOP_NONAME_DEF}
  COMMENT "Import library of zop.dll by ordinal"
  VERBATIM)
add_custom_target(zop_ordinal_implib DEPENDS ${ZOP_ORDINAL_IMPLIB})
add_library(zop_ordinals INTERFACE)
target_link_libraries(zop_ordinals INTERFACE ${ZOP_ORDINAL_IMPLIB})
target_include_directories(zop_ordinals INTERFACE ${PROJECT_SOURCE_DIR}/engine)
add_dependencies(zop_ordinals zop_ordinal_implib)

# kakugen links the ordinal import library (its target_link_libraries call chooses it),
# and still needs the DLL built to run.
add_dependencies(kakugen zop)

# GoogleTest has no mingw package: build it from the Debian source package.
if(ZOP_BUILD_TESTS AND NOT TARGET GTest::gtest_main)
  set(ZOP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZOP_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)  # older GoogleTest names no GTest:: targets
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

# The test programs are listed under wine when CTest starts, not while they are built,
# so that building needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The export table of zop.dll and the import table of kakugen.exe.
if(ZOP_BUILD_TESTS)
  add_test(NAME pe_ordinals
    COMMAND ${CMAKE_COMMAND} -DACTION=check -DOBJDUMP=${CMAKE_OBJDUMP}
            -DDLL=$<TARGET_FILE:zop> -DPROGRAM=$<TARGET_FILE:kakugen> -DDEF=${ZOP_DEF}
            -P ${ZOP_PE_SCRIPT})
endif()

# The zip holds the ordinal import library and the .def beside CMake's import library
# (the rules for zop.dll, zop.h, libzop.dll.a and kakugen.exe are the common ones).
install(FILES ${ZOP_ORDINAL_IMPLIB} ${ZOP_DEF}
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/HostNlohmann.cmake)
