# nlohmann-json for the emscripten build: the header-only library found on the build machine at
# configure time (CEXPR_NLOHMANN_JSON_ROOT, the folder that holds nlohmann/json.hpp; /usr/include
# by default), offered through a folder of the build tree that holds a link to its nlohmann/ and
# nothing else. The compiler must not search the build machine's include folder itself: its C
# headers would come in front of emscripten's own.
#
# Defines the imported target nlohmann_json::nlohmann_json, marked CEXPR_JSON_HEADERS_ALONE so
# that declarations/ accepts its include folder in a cross build, or nothing when the headers
# are missing, and says so.
#
# SPDX-License-Identifier: MIT
find_path(CEXPR_NLOHMANN_JSON_ROOT nlohmann/json.hpp
          PATHS /usr/include /usr/local/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder that holds nlohmann/json.hpp, for the WebAssembly module")
if(NOT CEXPR_NLOHMANN_JSON_ROOT)
    message(STATUS "nlohmann-json not found for the WebAssembly module: it is built without "
                   "declared variables (install nlohmann-json3-dev, or set "
                   "CEXPR_NLOHMANN_JSON_ROOT)")
    return()
endif()

set(cexpr_json_version_file ${CEXPR_NLOHMANN_JSON_ROOT}/nlohmann/detail/abi_macros.hpp)
if(NOT EXISTS ${cexpr_json_version_file})
    set(cexpr_json_version_file ${CEXPR_NLOHMANN_JSON_ROOT}/nlohmann/json.hpp)
endif()
file(STRINGS ${cexpr_json_version_file} cexpr_json_major
     REGEX "^#define NLOHMANN_JSON_VERSION_MAJOR [0-9]+")
if(NOT cexpr_json_major MATCHES "MAJOR 3")
    message(STATUS "nlohmann-json in ${CEXPR_NLOHMANN_JSON_ROOT} is not version 3: the "
                   "WebAssembly module is built without declared variables")
    return()
endif()

set(cexpr_json_headers ${CMAKE_BINARY_DIR}/json-headers)
file(MAKE_DIRECTORY ${cexpr_json_headers})
file(REMOVE ${cexpr_json_headers}/nlohmann)
file(CREATE_LINK ${CEXPR_NLOHMANN_JSON_ROOT}/nlohmann ${cexpr_json_headers}/nlohmann SYMBOLIC)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${cexpr_json_headers}
    CEXPR_JSON_HEADERS_ALONE ON)
