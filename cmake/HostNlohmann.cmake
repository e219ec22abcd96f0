# nlohmann/json for the workbench in a cross build (Windows, WebAssembly): the host's
# headers, which the toolchain's find-root rules do not look for. Only its own folder
# goes on the include path (all of /usr/include would bring glibc's headers in place of
# the target's).
find_path(ZOP_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(ZOP_BUILD_TOOLS AND ZOP_NLOHMANN_INCLUDE AND NOT TARGET nlohmann_json::nlohmann_json)
  set(ZOP_NLOHMANN_COPY ${PROJECT_BINARY_DIR}/nlohmann-include)
  file(COPY ${ZOP_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${ZOP_NLOHMANN_COPY})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${ZOP_NLOHMANN_COPY})
  set(nlohmann_json_FOUND TRUE)
endif()
