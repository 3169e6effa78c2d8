# Debian packages made by CPack ("cpack -G DEB" in the build tree), one per install component:
#   libcexpr1     the shared library (component "runtime")
#   libcexpr-dev  header, libcexpr.so link, static library, CMake package, pkg-config file ("dev")
#   cexpr         the command-line tool ("tool"), when it is built
#   libcexpr-eval1  the evaluator component's shared library ("eval_runtime"); its header, static
#                 library and pkg-config file are in libcexpr-dev
#   libcexpr-c1   the C interface's shared library ("c_runtime"); its header, static library and
#                 pkg-config file are in libcexpr-dev
# Each holds the licence in /usr/share/doc/<package>/copyright (install.cmake).
# The packages install under CMAKE_INSTALL_PREFIX: configure with -DCMAKE_INSTALL_PREFIX=/usr for a
# package of the system.
#
# SPDX-License-Identifier: MIT
set(CPACK_PACKAGE_NAME cexpr)
set(CPACK_PACKAGE_VENDOR "cexpr developers")
set(CPACK_PACKAGE_CONTACT "cexpr maintainers <maintainers@users.noreply.c-seed-ddb2a88d.example>"
    CACHE STRING "Maintainer written into the packages")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
# "cpack" alone makes the Debian packages; "cpack -G TGZ" and the like still work.
set(CPACK_GENERATOR DEB)

set(CPACK_COMPONENTS_ALL runtime eval_runtime c_runtime dev)
if(TARGET cexpr_tool)
    list(APPEND CPACK_COMPONENTS_ALL tool)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Packages carry stripped binaries, as Debian packages do.
set(CPACK_STRIP_FILES ON)
find_program(CEXPR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CEXPR_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# libcexpr1 carries a shlibs file, so that programs packaged against it depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Dependencies between the packages: the -dev package needs the library of the same version, and
# so does the tool when it links the shared library.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime eval_runtime c_runtime)
# Whether a target links the shared library, directly or through the libraries it links.
function(cexpr_links_shared_library target result)
    set(pending ${target})
    set(seen "")
    set(found FALSE)
    while(pending AND NOT found)
        list(POP_FRONT pending current)
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            set(current ${aliased})
        endif()
        if(current STREQUAL "cexpr")
            set(found TRUE)
        elseif(NOT current IN_LIST seen)
            list(APPEND seen ${current})
            set(links "")
            get_target_property(type ${current} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(links ${current} LINK_LIBRARIES)
            endif()
            get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
            foreach(item IN LISTS links interface_links)
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
                if(TARGET "${item}")
                    list(APPEND pending "${item}")
                endif()
            endforeach()
        endif()
    endwhile()
    set(${result} ${found} PARENT_SCOPE)
endfunction()
if(TARGET cexpr_tool)
    cexpr_links_shared_library(cexpr_tool cexpr_tool_needs_runtime)
    if(cexpr_tool_needs_runtime)
        set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
    endif()
endif()
# dpkg-shlibdeps, reading the tool, looks for libcexpr.so.1 in the build tree, since it is not
# installed yet; the dependency on it is the one set above.
get_target_property(cexpr_library_dir cexpr LIBRARY_OUTPUT_DIRECTORY)
if(NOT cexpr_library_dir)
    set(cexpr_library_dir ${PROJECT_BINARY_DIR})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${cexpr_library_dir})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${CEXPR_PACKAGE_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "${PROJECT_DESCRIPTION} - shared library\n"
    "Checks the syntax and value kinds of keyword-based expressions, reports errors with their\n"
    "byte position, and streams every token to an evaluator that the host program supplies.")

set(CPACK_DEBIAN_EVAL_RUNTIME_PACKAGE_NAME ${CEXPR_PACKAGE_eval_runtime})
set(CPACK_DEBIAN_EVAL_RUNTIME_PACKAGE_SECTION libs)
string(CONCAT CPACK_COMPONENT_EVAL_RUNTIME_DESCRIPTION
    "${PROJECT_DESCRIPTION} - ready evaluator, shared library\n"
    "Compiles keyword-based expressions once and evaluates them against variables, giving a\n"
    "number, a text or a truth value, or a failure with its place in the text.")

set(CPACK_DEBIAN_C_RUNTIME_PACKAGE_NAME ${CEXPR_PACKAGE_c_runtime})
set(CPACK_DEBIAN_C_RUNTIME_PACKAGE_SECTION libs)
string(CONCAT CPACK_COMPONENT_C_RUNTIME_DESCRIPTION
    "${PROJECT_DESCRIPTION} - C interface, shared library\n"
    "Checks keyword-based expressions, lists their tokens and variables, and compiles and\n"
    "evaluates them, through a C interface for hosts in C, Rust, Go and other languages.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${CEXPR_PACKAGE_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_COMPONENT_DEV_DESCRIPTION
    "${PROJECT_DESCRIPTION} - development files\n"
    "The public header, the static library, the CMake package (find_package(cexpr)) and the\n"
    "pkg-config file for building programs against libcexpr.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${CEXPR_PACKAGE_tool})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION devel)
string(CONCAT CPACK_COMPONENT_TOOL_DESCRIPTION
    "${PROJECT_DESCRIPTION} - command-line tool\n"
    "The cexpr command checks expressions, shows their tokens and variables, and evaluates\n"
    "them with the evaluator component.")

include(CPack)
