# The Windows folder, as the zip lays it out: the programs, zop.dll and kakugen.dic at the
# top (cmake/Windows.cmake sets the places), the guide README-Windows.txt and LICENSE.txt
# beside them, the manual pages as HTML in doc\, and a version resource in each program
# and the DLL, with zopdic.exe's manifest. Included by cmake/Install.cmake on Windows.
set(ZOP_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/packaging/windows)
set(ZOP_FOLDER_BUILD ${PROJECT_BINARY_DIR}/windows-folder)

# The version resource of each file; zopdic.exe's carries its manifest too
# (resource 1 of type 24, RT_MANIFEST).
function(zop_version_resource target file_type description)
  set(ZOP_RC_FILETYPE ${file_type})
  set(ZOP_RC_DESCRIPTION ${description})
  set(ZOP_RC_NAME ${target})
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(ZOP_RC_FILE ${target}${suffix})
  set(ZOP_RC_MANIFEST "")
  if(ARGC GREATER 3)
    configure_file(${ARGV3} ${ZOP_FOLDER_BUILD}/${target}.manifest @ONLY)
    set(ZOP_RC_MANIFEST "1 24 \"${ZOP_FOLDER_BUILD}/${target}.manifest\"")
  endif()
  configure_file(${ZOP_WINDOWS_DIR}/version.rc.in ${ZOP_FOLDER_BUILD}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${ZOP_FOLDER_BUILD}/${target}.rc)
endfunction()
set_target_properties(zop PROPERTIES SUFFIX .dll)
zop_version_resource(zop VFT_DLL "zop maxim engine library")
zop_version_resource(kakugen VFT_APP "kakugen: a maxim from a zop dictionary")
if(TARGET zopdic)
  zop_version_resource(zopdic VFT_APP "zopdic: workbench for zop dictionaries"
                       ${ZOP_WINDOWS_DIR}/zopdic.manifest)
endif()

# The guide: its template with docs/windows.md's part on the characters that change, so
# that the guide says what the page says; CR LF, as Notepad writes.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/docs/windows.md)
file(READ ${PROJECT_SOURCE_DIR}/docs/windows.md ZOP_WINDOWS_PAGE)
string(REGEX MATCH "<!-- characters that change: begin[^\n]*\n(.*)\n[ ]*<!-- characters that change: end"
       ZOP_WINDOWS_CHARACTERS "${ZOP_WINDOWS_PAGE}")
if(NOT ZOP_WINDOWS_CHARACTERS)
  message(FATAL_ERROR "docs/windows.md has no part between its markers "
                      "'characters that change: begin' and 'end' for README-Windows.txt")
endif()
set(ZOP_WINDOWS_CHARACTERS ${CMAKE_MATCH_1})
# The Japanese guide is UTF-8 with a byte order mark, which every Notepad reads as UTF-8.
foreach(guide README-Windows README-Windows.ja)
  configure_file(${ZOP_WINDOWS_DIR}/${guide}.txt.in ${ZOP_FOLDER_BUILD}/${guide}.lf @ONLY)
  file(READ ${ZOP_FOLDER_BUILD}/${guide}.lf ZOP_GUIDE)
  string(REPLACE "\n" "\r\n" ZOP_GUIDE "${ZOP_GUIDE}")
  file(WRITE ${ZOP_FOLDER_BUILD}/${guide}.txt "${ZOP_GUIDE}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${ZOP_FOLDER_BUILD}/LICENSE.txt
               COPYONLY)
install(FILES ${ZOP_FOLDER_BUILD}/README-Windows.txt ${ZOP_FOLDER_BUILD}/README-Windows.ja.txt
              ${ZOP_FOLDER_BUILD}/LICENSE.txt
        DESTINATION . COMPONENT runtime)

# The manual pages as HTML.
find_program(ZOP_MANDOC mandoc)
if(NOT ZOP_MANDOC)
  message(FATAL_ERROR "the Windows folder's manual pages need mandoc: apt-get install mandoc")
endif()
set(ZOP_HTML_PAGES)
foreach(page ${PROJECT_BINARY_DIR}/man/kakugen.1 ${PROJECT_SOURCE_DIR}/man/kakugen.dic.5
             ${PROJECT_SOURCE_DIR}/man/zopdic.1)
  get_filename_component(name ${page} NAME)
  set(html ${ZOP_FOLDER_BUILD}/doc/${name}.html)
  add_custom_command(OUTPUT ${html}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOP_FOLDER_BUILD}/doc
    COMMAND ${ZOP_MANDOC} -Thtml ${page} > ${html}
    DEPENDS ${page}
    COMMENT "Manual page ${name} as HTML"
    VERBATIM)
  list(APPEND ZOP_HTML_PAGES ${html})
endforeach()
add_custom_target(zop_html_pages ALL DEPENDS ${ZOP_HTML_PAGES})
install(FILES ${ZOP_HTML_PAGES} DESTINATION doc COMPONENT runtime)

# The zip's files carry one fixed time, so that the zip's hash belongs to its contents:
# SOURCE_DATE_EPOCH where the build names one, else the time of the commit built, else
# 1980-01-02 (the zip format's epoch, and a day, for every time zone).
set(ZOP_FILE_TIME "$ENV{SOURCE_DATE_EPOCH}")
if(NOT ZOP_FILE_TIME)
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE ZOP_FILE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE ZOP_GIT_FAILED)
  if(ZOP_GIT_FAILED OR NOT ZOP_FILE_TIME MATCHES "^[0-9]+$")
    set(ZOP_FILE_TIME 315619200)
  endif()
endif()
configure_file(${ZOP_WINDOWS_DIR}/fixed_times.cmake.in ${ZOP_FOLDER_BUILD}/fixed_times.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${ZOP_FOLDER_BUILD}/fixed_times.cmake)
# The strip that CPack runs stamps each program and the DLL with the time it runs unless
# SOURCE_DATE_EPOCH names one: CPack reads this file first and hands it down.
file(WRITE ${ZOP_FOLDER_BUILD}/cpack_time.cmake "set(ENV{SOURCE_DATE_EPOCH} ${ZOP_FILE_TIME})\n")
set(CPACK_PROJECT_CONFIG_FILE ${ZOP_FOLDER_BUILD}/cpack_time.cmake)

# The winget and Scoop manifests, filled from the zip after CPack has made it
# (packaging/windows/manifests.cmake) into manifests\ beside it. Whoever publishes the
# zip names where it is published; the manifests are validated by the Windows stage.
set(ZOP_RELEASE_URL "https://example.org/zop/releases/v${PROJECT_VERSION}" CACHE STRING
    "The URL of the folder where the Windows zip is published, for its manifests")
set(ZOP_HOMEPAGE "https://example.org/zop" CACHE STRING "The project's homepage, for the manifests")
set(CPACK_ZOP_RELEASE_URL ${ZOP_RELEASE_URL})
set(CPACK_ZOP_HOMEPAGE ${ZOP_HOMEPAGE})
set(CPACK_POST_BUILD_SCRIPTS ${ZOP_WINDOWS_DIR}/manifests.cmake)
