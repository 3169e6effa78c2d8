# Install rules: the public header, the shared library with its SONAME links, the static form, a
# CMake package (find_package(cexpr CONFIG) gives cexpr::cexpr) and a pkg-config file, plus the
# command-line tool when it is built. Files fall into components, which the Debian packages
# follow: "runtime" (the shared library itself), "eval_runtime" (the evaluator component's shared
# library), "c_runtime" (the C interface's shared library), "dev" (what building against any of
# them needs) and "tool".
# Each component carries the licence as share/doc/<its package>/copyright.
# GNUInstallDirs is included at the top of the project: the targets' include directories name
# CMAKE_INSTALL_INCLUDEDIR.
#
# SPDX-License-Identifier: MIT
include(CMakePackageConfigHelpers)
include(${PROJECT_SOURCE_DIR}/cmake/pkgconfig.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/copyright.cmake)

# The Debian package of each component (packaging.cmake names the packages after these).
set(CEXPR_PACKAGE_runtime libcexpr${PROJECT_VERSION_MAJOR})
set(CEXPR_PACKAGE_eval_runtime libcexpr-eval${PROJECT_VERSION_MAJOR})
set(CEXPR_PACKAGE_c_runtime libcexpr-c${PROJECT_VERSION_MAJOR})
set(CEXPR_PACKAGE_dev libcexpr-dev)
set(CEXPR_PACKAGE_tool cexpr)

set(CEXPR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/cexpr
    CACHE STRING "Where to install the CMake package files, relative to the prefix")

install(TARGETS cexpr EXPORT cexpr-targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS cexpr_static EXPORT cexpr-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/cexpr.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

install(EXPORT cexpr-targets NAMESPACE cexpr::
        DESTINATION ${CEXPR_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/cexpr-config.cmake.in
                              ${PROJECT_BINARY_DIR}/cexpr-config.cmake
                              INSTALL_DESTINATION ${CEXPR_INSTALL_CMAKEDIR})
# A consumer asking for 1.x accepts any 1.y: the major version is the SONAME's.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cexpr-config-version.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cexpr-config.cmake
              ${PROJECT_BINARY_DIR}/cexpr-config-version.cmake
        DESTINATION ${CEXPR_INSTALL_CMAKEDIR} COMPONENT dev)
# The same package in the build tree, for -Dcexpr_DIR=<build> without installing.
export(EXPORT cexpr-targets NAMESPACE cexpr:: FILE ${PROJECT_BINARY_DIR}/cexpr-targets.cmake)

cexpr_install_pkgconfig(TEMPLATE ${PROJECT_SOURCE_DIR}/cmake/cexpr.pc.in OUTPUT cexpr.pc
                        COMPONENT dev)

cexpr_install_copyright(PACKAGE ${CEXPR_PACKAGE_runtime} COMPONENT runtime)
cexpr_install_copyright(PACKAGE ${CEXPR_PACKAGE_dev} COMPONENT dev)

# The evaluator component's targets join the same package.
include(${PROJECT_SOURCE_DIR}/eval/install.cmake)
# And so do the C interface's.
include(${PROJECT_SOURCE_DIR}/bindings/c/install.cmake)

if(TARGET cexpr_tool)
    install(TARGETS cexpr_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
    cexpr_install_copyright(PACKAGE ${CEXPR_PACKAGE_tool} COMPONENT tool)
endif()
