# The workbench's sources, named once for every build that compiles them: zopdic_core and
# zopdic_lsp here, and the fuzz targets, which compile them again with the fuzzer's
# coverage. Paths are relative to this folder, one folder of concerns a line.
set(ZOPDIC_CORE_SOURCES
    problem.cpp messages.cpp
    text/display.cpp text/utf8.cpp text/convert.cpp text/positions.cpp
    dictionary/scan.cpp dictionary/model.cpp dictionary/graph.cpp
    checks/pipeline.cpp checks/names.cpp checks/bounds.cpp checks/fewest.cpp checks/chain.cpp checks/suggest.cpp
    checks/related.cpp checks/stats.cpp checks/open.cpp checks/encoding.cpp
    sample/sample.cpp sample/trace.cpp sample/events.cpp sample/usage.cpp
    system/output.cpp system/json.cpp)
# The operating system's calls, one file of them a concern, for the target.
if(WIN32)
  list(APPEND ZOPDIC_CORE_SOURCES system/output_file_win32.cpp system/files_win32.cpp
                                  system/console_win32.cpp system/program_win32.cpp)
else()
  list(APPEND ZOPDIC_CORE_SOURCES system/output_file_posix.cpp system/files_posix.cpp
                                  system/console_posix.cpp system/program_posix.cpp)
endif()
list(TRANSFORM ZOPDIC_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# The import of other tools' grammars, which reads Tracery's JSON with nlohmann/json.
set(ZOPDIC_IMPORT_SOURCES import/import.cpp import/tracery.cpp import/polygen.cpp import/derive.cpp
                          import/write.cpp import/names.cpp)
list(TRANSFORM ZOPDIC_IMPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# The language server, beside the analyses: its protocol (framing, messages, the types as
# JSON), the server (documents, the method table, the worker, publishing) and its handlers,
# the features, and the lens with its child processes, which are the system's own. The
# fuzz target compiles it too.
set(ZOPDIC_LSP_SOURCES
    lsp/framing.cpp lsp/message.cpp lsp/protocol.cpp
    lsp/server.cpp lsp/documents.cpp lsp/uri.cpp lsp/publish.cpp lsp/handlers.cpp
    lsp/memory.cpp lsp/analysis.cpp
    lsp/features/places.cpp lsp/features/navigation.cpp lsp/features/hover.cpp
    lsp/features/completion.cpp lsp/features/outline.cpp lsp/features/rename.cpp
    lsp/features/actions.cpp lsp/features/tokens.cpp lsp/features/calls.cpp
    lsp/features/hints.cpp
    lsp/lens.cpp lsp/progress.cpp)
list(TRANSFORM ZOPDIC_LSP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# The lens's child processes, which their own test compiles too.
set(ZOPDIC_CHILD_SOURCES lsp/child.cpp)
if(WIN32)
  list(APPEND ZOPDIC_CHILD_SOURCES lsp/child_win32.cpp)
else()
  list(APPEND ZOPDIC_CHILD_SOURCES lsp/child_posix.cpp)
endif()
list(TRANSFORM ZOPDIC_CHILD_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(APPEND ZOPDIC_LSP_SOURCES ${ZOPDIC_CHILD_SOURCES})

# The zopdic program: its command table and arguments, one file a command, and output.
set(ZOPDIC_COMMAND_SOURCES commands/zopdic.cpp commands/args.cpp commands/output.cpp
                           commands/check.cpp commands/sample.cpp commands/stats.cpp
                           commands/convert.cpp commands/lsp.cpp commands/import.cpp)
if(WIN32)
  list(APPEND ZOPDIC_COMMAND_SOURCES commands/main_win32.cpp)
else()
  list(APPEND ZOPDIC_COMMAND_SOURCES commands/main_posix.cpp)
endif()
list(TRANSFORM ZOPDIC_COMMAND_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
