# The tests of zopdic: the real program run in temporary directories, and its scanner
# and checks compared in-process with the library's own loader and engine.
# A cross build brings its own GoogleTest targets.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(ZOPDIC_TEST_SOURCES zopdic_test.cpp zopdic_utf8_test.cpp zopdic_trace_test.cpp
                        zopdic_kind_test.cpp zopdic_json_test.cpp zopdic_open_test.cpp
                        test_util.cpp)
# The output file's tests make what only POSIX has: files of other owners (setuid), device
# nodes (makedev), FIFOs and /dev/full.
# On Windows: names in UTF-16 and the read-only attribute instead.
if(WIN32)
  list(APPEND ZOPDIC_TEST_SOURCES zopdic_win32_test.cpp)
else()
  list(APPEND ZOPDIC_TEST_SOURCES zopdic_output_test.cpp)
endif()
list(TRANSFORM ZOPDIC_TEST_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/tests/)
add_executable(zopdic_tests ${ZOPDIC_TEST_SOURCES})
target_include_directories(zopdic_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zopdic_tests PRIVATE zopdic_core nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_options(zopdic_tests PRIVATE ${ZOP_WARNINGS})
target_compile_definitions(zopdic_tests PRIVATE
  ZOPDIC_PATH="$<TARGET_FILE:zopdic>"
  ZOPDIC_VERSION="${PROJECT_VERSION}"
  ZOPDIC_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data/zopdic"
  ZOP_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
  ZOPDIC_EDITOR_DATA_DIR="${PROJECT_SOURCE_DIR}/editors/tests"
  ZOP_SAMPLE_DIC="${PROJECT_SOURCE_DIR}/kakugen.dic")
add_dependencies(zopdic_tests zopdic)
gtest_discover_tests(zopdic_tests DISCOVERY_TIMEOUT 60)

# The language server's child processes on every system: their own sources and the
# workbench's layer of system calls beneath them, without the server.
add_executable(zopdic_child_tests ${PROJECT_SOURCE_DIR}/tests/zopdic_child_test.cpp
                                  ${ZOPDIC_CHILD_SOURCES})
target_link_libraries(zopdic_child_tests PRIVATE zopdic_core Threads::Threads GTest::gtest_main)
target_compile_options(zopdic_child_tests PRIVATE ${ZOP_WARNINGS})
target_compile_definitions(zopdic_child_tests PRIVATE ZOPDIC_PATH="$<TARGET_FILE:zopdic>"
                                                     ZOPDIC_VERSION="${PROJECT_VERSION}")
add_dependencies(zopdic_child_tests zopdic)
gtest_discover_tests(zopdic_child_tests DISCOVERY_TIMEOUT 60)

# The language server at the level of its messages, in process.
add_executable(zopdic_lsp_tests ${PROJECT_SOURCE_DIR}/tests/zopdic_lsp_test.cpp
                                ${PROJECT_SOURCE_DIR}/tests/zopdic_lsp_input_test.cpp
                                ${PROJECT_SOURCE_DIR}/tests/zopdic_lspview_test.cpp
                                ${PROJECT_SOURCE_DIR}/tests/zopdic_lspfeatures_test.cpp
                                ${PROJECT_SOURCE_DIR}/tests/zopdic_lsp_program_test.cpp
                                ${PROJECT_SOURCE_DIR}/tests/lsp_program.cpp
                                ${PROJECT_SOURCE_DIR}/tests/test_util.cpp)
target_include_directories(zopdic_lsp_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zopdic_lsp_tests PRIVATE zopdic_lsp nlohmann_json::nlohmann_json
                                               GTest::gtest_main)
target_compile_options(zopdic_lsp_tests PRIVATE ${ZOP_WARNINGS})
target_compile_definitions(zopdic_lsp_tests PRIVATE ZOPDIC_PATH="$<TARGET_FILE:zopdic>"
                                                   ZOP_SAMPLE_DIC="${PROJECT_SOURCE_DIR}/kakugen.dic")
add_dependencies(zopdic_lsp_tests zopdic)
gtest_discover_tests(zopdic_lsp_tests DISCOVERY_TIMEOUT 60)

# The sample lens: samples in child processes beside the other requests.
add_executable(zopdic_lens_tests ${PROJECT_SOURCE_DIR}/tests/zopdic_lens_test.cpp)
target_link_libraries(zopdic_lens_tests PRIVATE zopdic_lsp nlohmann_json::nlohmann_json
                                                    GTest::gtest_main)
target_compile_options(zopdic_lens_tests PRIVATE ${ZOP_WARNINGS})
target_compile_definitions(zopdic_lens_tests PRIVATE ZOPDIC_PATH="$<TARGET_FILE:zopdic>")
add_dependencies(zopdic_lens_tests zopdic)
gtest_discover_tests(zopdic_lens_tests DISCOVERY_TIMEOUT 60)

# Neovim's tests run it through sh and nvim, which a Windows build has not.
if(WIN32)
  return()
endif()

# Neovim's own LSP client with the project's file type plugin (skipped without nvim).
add_test(NAME zopdic_lsp_nvim
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/nvim/run.sh $<TARGET_FILE:zopdic>
                 ${PROJECT_SOURCE_DIR} lsp)
set_tests_properties(zopdic_lsp_nvim PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)

# The sample lens through Neovim's own LSP client (skipped without nvim).
add_test(NAME zopdic_lens_nvim
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/nvim/run.sh $<TARGET_FILE:zopdic>
                 ${PROJECT_SOURCE_DIR} lens)
set_tests_properties(zopdic_lens_nvim PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
