# The workbench's message catalogues: each po/LANG.po checked and compiled by msgfmt
# (Debian's gettext) on the build host into a .mo file, whose bytes are embedded in the
# program as an array that tools/messages.cpp reads. Every build, native, Windows and
# WebAssembly alike, carries the same catalogues without libintl.
include_guard(GLOBAL)

# The languages of po/, each a .po file and a row of tools/messages.cpp.
set(ZOP_CATALOGUE_LANGUAGES ja)

# zop_add_catalogues(TARGET): compiles each catalogue into TARGET. Fails at configure time
# when the host has no msgfmt, and at build time when a .po file does not pass
# msgfmt --check.
function(zop_add_catalogues target)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  find_program(ZOP_MSGFMT msgfmt NO_CMAKE_FIND_ROOT_PATH REQUIRED
               DOC "msgfmt (Debian's gettext), which compiles the message catalogues")
  foreach(language ${ZOP_CATALOGUE_LANGUAGES})
    set(po ${root}/po/${language}.po)
    set(mo ${CMAKE_CURRENT_BINARY_DIR}/po/${language}.mo)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/po/catalogue_${language}.cpp)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/po
      COMMAND ${ZOP_MSGFMT} --check -o ${mo} ${po}
      DEPENDS ${po}
      COMMENT "Compiling the catalogue po/${language}.po")
    add_custom_command(OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -DMO=${mo} -DOUT=${source} -DLANGUAGE=${language}
              -P ${root}/cmake/EmbedCatalogue.cmake
      DEPENDS ${mo} ${root}/cmake/EmbedCatalogue.cmake
      COMMENT "Embedding the catalogue ${language}.mo")
    target_sources(${target} PRIVATE ${source})
  endforeach()
endfunction()
