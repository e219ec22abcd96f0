# The module's tests, run by node's own test runner. The golden runs come from the
# native zopdic and kakugen, built here with the default preset in the same run, never copied.
find_program(ZOP_NODE node)
set(ZOP_NATIVE_ZOPDIC ${PROJECT_SOURCE_DIR}/build/tools/zopdic)
set(ZOP_NATIVE_KAKUGEN ${PROJECT_SOURCE_DIR}/build/kakugen)
add_custom_target(zop_native_zopdic ALL
  COMMAND ${CMAKE_COMMAND} --preset default
  COMMAND ${CMAKE_COMMAND} --build --preset default --target zopdic kakugen -j 8
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Building the native zopdic (default preset) for the golden runs"
  VERBATIM)

file(GLOB ZOP_WEB_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.test.mjs)
foreach(test ${ZOP_WEB_TESTS})
  get_filename_component(name ${test} NAME_WE)
  if(ZOP_NODE)
    add_test(NAME web_${name} COMMAND ${ZOP_NODE} --test ${test})
  else()
    add_test(NAME web_${name} COMMAND ${CMAKE_COMMAND} -E echo "SKIP: node is not installed")
    set_tests_properties(web_${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP:")
  endif()
  set_tests_properties(web_${name} PROPERTIES ENVIRONMENT
    "ZOP_PACKAGE_DIR=${ZOP_PACKAGE_DIR};ZOPDIC=${ZOP_NATIVE_ZOPDIC};KAKUGEN=${ZOP_NATIVE_KAKUGEN};ZOP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endforeach()
