# The playground page, built by the wasm preset into ${CMAKE_BINARY_DIR}/playground: the
# page's script bundled by esbuild from playground/node_modules (installed beforehand by
# `npm ci` in playground/; nothing is fetched here), the engine's module from the npm
# package beside it, and the sample dictionary. Its tests drive the built page in
# headless Chromium.
find_program(ZOP_NODE node)
set(ZOP_PLAYGROUND_SOURCE ${PROJECT_SOURCE_DIR}/playground)
set(ZOP_PLAYGROUND_DIR ${CMAKE_BINARY_DIR}/playground)
set(ZOP_PLAYGROUND_ENGINE ${CMAKE_BINARY_DIR}/web/package)
set(ZOP_PLAYGROUND_SKIP "playground browser tests skipped")

if(ZOP_NODE AND EXISTS ${ZOP_PLAYGROUND_SOURCE}/node_modules/esbuild)
  file(GLOB ZOP_PLAYGROUND_SOURCES CONFIGURE_DEPENDS ${ZOP_PLAYGROUND_SOURCE}/src/*.js)
  add_custom_command(OUTPUT ${ZOP_PLAYGROUND_DIR}/index.html
    COMMAND ${ZOP_NODE} ${ZOP_PLAYGROUND_SOURCE}/build.mjs --out ${ZOP_PLAYGROUND_DIR}
            --engine ${ZOP_PLAYGROUND_ENGINE} --dic ${PROJECT_SOURCE_DIR}/kakugen.dic
    DEPENDS ${ZOP_PLAYGROUND_SOURCES} ${ZOP_PLAYGROUND_SOURCE}/build.mjs
            ${ZOP_PLAYGROUND_SOURCE}/index.html ${ZOP_PLAYGROUND_SOURCE}/playground.css
            ${PROJECT_SOURCE_DIR}/kakugen.dic ${ZOP_PLAYGROUND_SOURCE}/package-lock.json
            # the module's files (made in web/, so named as files) and the target that
            # makes them
            ${ZOP_PLAYGROUND_ENGINE}/index.js ${ZOP_PLAYGROUND_ENGINE}/zop-module.mjs
            ${ZOP_PLAYGROUND_ENGINE}/zop-module.wasm zop_package
    COMMENT "Bundling the playground page"
    VERBATIM)
  add_custom_target(zop_playground ALL DEPENDS ${ZOP_PLAYGROUND_DIR}/index.html)

  add_test(NAME playground_browser
           COMMAND ${ZOP_NODE} --test ${ZOP_PLAYGROUND_SOURCE}/test/playground.test.mjs)
  set_tests_properties(playground_browser PROPERTIES
    ENVIRONMENT "ZOP_PLAYGROUND=${ZOP_PLAYGROUND_DIR};ZOPDIC=${ZOP_NATIVE_ZOPDIC_RUN};ZOP_SAMPLE_DIC=${PROJECT_SOURCE_DIR}/kakugen.dic"
    SKIP_REGULAR_EXPRESSION "${ZOP_PLAYGROUND_SKIP}"
    TIMEOUT 300)
else()
  message(STATUS "playground: not built, its npm packages are missing (run npm ci in playground/)")
  add_test(NAME playground_browser COMMAND ${CMAKE_COMMAND} -E echo
           "${ZOP_PLAYGROUND_SKIP}: node or its npm packages are missing (run npm ci in playground/)")
  set_tests_properties(playground_browser PROPERTIES SKIP_REGULAR_EXPRESSION "${ZOP_PLAYGROUND_SKIP}")
endif()
