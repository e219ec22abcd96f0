# Install rules: the program, the shared library with its SONAME, the header, a CMake
# package (find_package(zop) gives zop::zop), a pkg-config file, man pages and the
# sample dictionary (as data: share/zop/kakugen.dic); CPack turns them into a tarball
# (a zip on Windows). The Debian packages are built from debian/ with dpkg-buildpackage.
include(CMakePackageConfigHelpers)

install(TARGETS zop EXPORT zopTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS kakugen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

set(ZOP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zop)
install(EXPORT zopTargets NAMESPACE zop:: DESTINATION ${ZOP_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zopConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zopConfig.cmake INSTALL_DESTINATION ${ZOP_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zopConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zopConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/zopConfigVersion.cmake
        DESTINATION ${ZOP_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so an installed tree can be
# moved or installed with another --prefix. A distribution's package names its prefix
# instead (ZOP_RELOCATABLE_PC=OFF), so that pkg-config sees the system directories in
# the flags and leaves them out, and a sysroot is prefixed once.
option(ZOP_RELOCATABLE_PC "zop.pc finds its prefix from where it lies" ON)
if(ZOP_RELOCATABLE_PC)
  file(RELATIVE_PATH ZOP_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" ZOP_PC_PREFIX "\${pcfiledir}/${ZOP_PC_PREFIX}")
else()
  set(ZOP_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zop.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zop.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zop.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The examples of kakugen(1) name the sample dictionary where this build installs it
# (the Windows folder sets its own place first, cmake/Windows.cmake).
if(NOT DEFINED ZOP_SAMPLE_DIC_DIR)
  set(ZOP_SAMPLE_DIC_DIR ${CMAKE_INSTALL_DATADIR}/zop)
  set(ZOP_SAMPLE_DIC ${CMAKE_INSTALL_FULL_DATADIR}/zop/kakugen.dic)
endif()
configure_file(man/kakugen.1 ${CMAKE_CURRENT_BINARY_DIR}/man/kakugen.1 @ONLY)
if(NOT WIN32)  # the Windows folder has the pages as HTML (cmake/WindowsFolder.cmake)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/kakugen.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  install(FILES man/kakugen.dic.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT runtime)
endif()
if(TARGET zopdic)
  install(TARGETS zopdic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  if(NOT WIN32)
    install(FILES man/zopdic.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  endif()
endif()
# The Japanese man pages, under the manual's folder for the language (man -L ja).
configure_file(man/ja/kakugen.1 ${CMAKE_CURRENT_BINARY_DIR}/man/ja/kakugen.1 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/ja/kakugen.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT runtime)
install(FILES man/ja/kakugen.dic.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man5 COMPONENT runtime)
if(TARGET zopdic)
  install(FILES man/ja/zopdic.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT runtime)
endif()
# The workbench's C interface for bindings (Python's), beside libzop: no link for
# development, since no header of it is installed.
if(TARGET zopdic_library)
  install(TARGETS zopdic_library LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT runtime NAMELINK_SKIP)
endif()
# The dictionary is data that kakugen reads, not documentation: minimal systems often
# leave out share/doc.
install(FILES kakugen.dic DESTINATION ${ZOP_SAMPLE_DIC_DIR} COMPONENT runtime)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES README.ja.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsFolder.cmake)
endif()

# The Vim runtime folder for dictionaries (editors/vim: file type detection, syntax, a
# file type plugin): under Vim's system runtime directory and the same files under
# Neovim's (Neovim reads share/nvim/site of every data directory, and Vim's folder is not
# among them).
foreach(ZOP_VIM_DIR vim/vimfiles nvim/site)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/${ZOP_VIM_DIR} COMPONENT editors)
endforeach()

set(CPACK_PACKAGE_NAME zop)
set(CPACK_PACKAGE_VENDOR "the zop authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Maxim engine: random maxims from a Shift_JIS dictionary")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
