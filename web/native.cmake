# The native zopdic and kakugen, whose outputs the module's and the playground's tests
# compare with: those named by ZOP_NATIVE_ZOPDIC and ZOP_NATIVE_KAKUGEN, or, where these
# are left empty, the ones built here for the host as a project of its own in
# ${CMAKE_BINARY_DIR}/native (so nothing outside the build tree is configured or built).
# ZOP_NATIVE_ZOPDIC_RUN and ZOP_NATIVE_KAKUGEN_RUN name the programs the tests run.
set(ZOP_NATIVE_ZOPDIC "" CACHE FILEPATH "the native zopdic the module's outputs are compared with (empty: built here)")
set(ZOP_NATIVE_KAKUGEN "" CACHE FILEPATH "the native kakugen the module's maxims are compared with (empty: built here)")
if(ZOP_NATIVE_ZOPDIC STREQUAL "" OR ZOP_NATIVE_KAKUGEN STREQUAL "")
  include(ExternalProject)
  set(ZOP_NATIVE_DIR ${CMAKE_BINARY_DIR}/native)
  # Configured without emscripten's toolchain, so for the host and its compilers; the
  # programs alone, without the tests.
  ExternalProject_Add(zop_native
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${ZOP_NATIVE_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOP_BUILD_TESTS=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ZOP_NATIVE_DIR}/tools/zopdic ${ZOP_NATIVE_DIR}/kakugen)
  set(ZOP_NATIVE_ZOPDIC_RUN ${ZOP_NATIVE_DIR}/tools/zopdic)
  set(ZOP_NATIVE_KAKUGEN_RUN ${ZOP_NATIVE_DIR}/kakugen)
else()
  set(ZOP_NATIVE_ZOPDIC_RUN ${ZOP_NATIVE_ZOPDIC})
  set(ZOP_NATIVE_KAKUGEN_RUN ${ZOP_NATIVE_KAKUGEN})
endif()

