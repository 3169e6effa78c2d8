# Install rules: the public header, the shared library with its SONAME links, the static form, a
# CMake package (find_package(cexpr CONFIG) gives cexpr::cexpr) and a pkg-config file, plus the
# command-line tool when it is built. Files fall into three components, which the Debian packages
# follow: "runtime" (the shared library itself), "dev" (what building against it needs) and "tool".
# GNUInstallDirs is included at the top of the project: the targets' include directories name
# CMAKE_INSTALL_INCLUDEDIR.
include(CMakePackageConfigHelpers)

set(CEXPR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/cexpr
    CACHE STRING "Where to install the CMake package files, relative to the prefix")
set(CEXPR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    CACHE STRING "Where to install cexpr.pc, relative to the prefix")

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

# The pkg-config file names its directories from ${prefix}, so that
# "pkg-config --define-variable=prefix=..." follows an install moved elsewhere; a directory given
# as an absolute path stays as it is.
function(cexpr_pc_path out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
cexpr_pc_path(CEXPR_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
cexpr_pc_path(CEXPR_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/cexpr.pc.in ${PROJECT_BINARY_DIR}/cexpr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cexpr.pc
        DESTINATION ${CEXPR_INSTALL_PKGCONFIGDIR} COMPONENT dev)

# The evaluator component's targets join the same package.
include(${PROJECT_SOURCE_DIR}/eval/install.cmake)

if(TARGET cexpr_tool)
    install(TARGETS cexpr_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()
