# Fails unless the dynamic symbol table of LIBRARY defines exactly the three exports,
# and, when NEEDED is given, unless the library needs exactly the libraries it names.

# Runs tool with args on LIBRARY and sets out to the list of what pick (a regex with one
# group) finds in its output, each match of line (a regex) giving one item.
function(read_elf out tool args line pick)
  find_program(program ${tool} REQUIRED NO_CACHE)
  execute_process(COMMAND ${program} ${args} ${LIBRARY} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${tool} failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "${line}" lines "${text}")
  set(items)
  foreach(entry IN LISTS lines)
    string(REGEX REPLACE "${pick}" "\\1" item "${entry}")
    list(APPEND items "${item}")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

read_elf(names nm "-D;--defined-only" "[ \t][TtDdBbRrVvWwiu][ \t]+[^\n]+"
         "^[ \t][A-Za-z][ \t]+(.*)$")
list(SORT names)
set(expected ZOP_LoadDic ZOP_MakeKakugen ZOP_SetErrorMode)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${names}")

# With NEEDED set (a build whose library is linked as C code is), the library needs
# exactly those shared libraries: libc, and none of the C++ runtime.
if(DEFINED NEEDED)
  read_elf(needed readelf "-d" "\\(NEEDED\\)[^[]*\\[[^]]+\\]" ".*\\[([^]]+)\\]")
  if(NOT needed STREQUAL NEEDED)
    message(FATAL_ERROR "needs: ${needed}\nexpected: ${NEEDED}")
  endif()
  message(STATUS "needs: ${needed}")
endif()
