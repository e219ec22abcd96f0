# The table-based code page 932 converter of tools/text/, for the builds whose C library
# converts none: the WebAssembly module and the Windows workbench. Its table is written
# at build time by a generator built for the host, from the host's iconv(3), so that
# both convert exactly as the native build does.
include_guard(GLOBAL)

# zop_add_cp932_converter(TARGET): compiles the converter's three iconv(3) calls and the
# table, written in the current binary folder, into TARGET, which has tools/ on its
# include path (from zopdic_core). Fails at configure time when the host has no C++
# compiler, and at build time when the host's iconv has no CP932.
function(zop_add_cp932_converter target)
  set(source ${PROJECT_SOURCE_DIR}/tools/text)
  find_program(ZOP_HOST_CXX NAMES g++ c++ REQUIRED DOC "host C++ compiler for the CP932 table")
  set(generator ${CMAKE_CURRENT_BINARY_DIR}/cp932_table_gen)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/cp932_table.cpp)
  add_custom_command(OUTPUT ${generator}
    COMMAND ${ZOP_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow
            ${source}/cp932_table_gen.cpp -o ${generator}
    DEPENDS ${source}/cp932_table_gen.cpp
    COMMENT "Building the CP932 table generator for the host")
  add_custom_command(OUTPUT ${table}
    COMMAND ${generator} ${table}
    DEPENDS ${generator}
    COMMENT "Writing the CP932 table from the host's iconv")
  target_sources(${target} PRIVATE ${source}/iconv_cp932.cpp ${table})
endfunction()
