# The workbench's sources, named once for every build that compiles them: zopdic_core and
# zopdic_lsp here, and the fuzz targets, which compile them again with the fuzzer's
# coverage. Paths are relative to this folder, one folder of concerns a line.
set(ZOPDIC_CORE_SOURCES
    problem.cpp
    text/display.cpp text/utf8.cpp text/convert.cpp text/positions.cpp text/open.cpp
    dictionary/scan.cpp dictionary/model.cpp dictionary/graph.cpp
    checks/pipeline.cpp checks/check.cpp checks/bounds.cpp checks/fewest.cpp checks/chain.cpp checks/suggest.cpp
    checks/related.cpp checks/stats.cpp
    sample/sample.cpp sample/trace.cpp
    lsp/rename.cpp
    system/output.cpp)
list(TRANSFORM ZOPDIC_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# The language server, beside the analyses: its framing and messages, its documents and
# answers, and the lens's child processes. The fuzz target compiles it too.
set(ZOPDIC_LSP_SOURCES lsp/server.cpp lsp/framing.cpp lsp/message.cpp lsp/lens.cpp
                       lsp/child_posix.cpp)
list(TRANSFORM ZOPDIC_LSP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
