# The workbench's analyses, named once for every build that compiles them: zopdic_core
# here, and the fuzz targets, which compile them again with the fuzzer's coverage.
set(ZOPDIC_CORE_SOURCES scan.cpp display.cpp sample.cpp graph.cpp model.cpp chain.cpp
                        check.cpp bounds.cpp fewest.cpp stats.cpp utf8.cpp convert.cpp
                        trace.cpp output.cpp suggest.cpp positions.cpp
                        problem_kind.cpp related.cpp rename.cpp)
list(TRANSFORM ZOPDIC_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# The language server, beside the analyses: its framing and messages, and the lens's
# child processes. The fuzz target compiles it too.
set(ZOPDIC_LSP_SOURCES lsp.cpp lsp_framing.cpp lsp_message.cpp lsp_lens.cpp lsp_child.cpp)
list(TRANSFORM ZOPDIC_LSP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
