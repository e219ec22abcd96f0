# The module's tests, run by node's own test runner, their golden runs from the native
# zopdic and kakugen (web/native.cmake).
find_program(ZOP_NODE node)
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
    "LC_MESSAGES=C;ZOP_PACKAGE_DIR=${ZOP_PACKAGE_DIR};ZOPDIC=${ZOP_NATIVE_ZOPDIC_RUN};KAKUGEN=${ZOP_NATIVE_KAKUGEN_RUN};ZOP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endforeach()
