# manifests.cmake -- fills the winget and Scoop manifests (manifests/*.in) from the zip
# that CPack has made: its name, its version and its SHA-256. CPack runs it after the zip
# (CPACK_POST_BUILD_SCRIPTS), with CPACK_PACKAGE_FILES; the URL where the zip is
# published and the homepage come from the build (ZOP_RELEASE_URL and ZOP_HOMEPAGE, as
# CPACK_ZOP_RELEASE_URL and CPACK_ZOP_HOMEPAGE).
# By hand: cmake -DZIP=zop-1.0.0-win64.zip -DOUT=dir -DVERSION=1.0.0
#                -DRELEASE_URL=https://... -DHOMEPAGE=https://... -P manifests.cmake
if(NOT ZIP)
  list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.zip$")
  set(ZIP ${CPACK_PACKAGE_FILES})
  set(OUT ${CPACK_PACKAGE_DIRECTORY}/manifests)  # beside where CPack puts the zip
  set(VERSION ${CPACK_PACKAGE_VERSION})
  set(RELEASE_URL ${CPACK_ZOP_RELEASE_URL})
  set(HOMEPAGE ${CPACK_ZOP_HOMEPAGE})
endif()
list(LENGTH ZIP zips)
if(NOT zips EQUAL 1 OR NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "manifests: one zip expected, not '${ZIP}'")
endif()
get_filename_component(ZOP_ZIP_NAME ${ZIP} NAME)
string(REGEX REPLACE "\\.zip$" "" ZOP_FOLDER ${ZOP_ZIP_NAME})  # the zip's one folder
file(SHA256 ${ZIP} ZOP_ZIP_SHA256)
string(TOUPPER ${ZOP_ZIP_SHA256} ZOP_ZIP_SHA256_UPPER)  # winget's own manifests write it so
set(ZOP_VERSION ${VERSION})
set(ZOP_ZIP_URL ${RELEASE_URL}/${ZOP_ZIP_NAME})
set(ZOP_HOMEPAGE ${HOMEPAGE})
set(templates ${CMAKE_CURRENT_LIST_DIR}/manifests)
foreach(name ZopAuthors.Zop.yaml ZopAuthors.Zop.installer.yaml ZopAuthors.Zop.locale.en-US.yaml)
  configure_file(${templates}/${name}.in ${OUT}/winget/${name} @ONLY)
endforeach()
configure_file(${templates}/zop.json.in ${OUT}/scoop/zop.json @ONLY)
