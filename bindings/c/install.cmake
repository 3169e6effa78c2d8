# Install rules of the C interface, included by the project's install rules so that its targets
# join the same CMake package (find_package(cexpr) gives cexpr::c and cexpr::c_static). The
# shared library forms the component "c_runtime", its own Debian package; the header, the static
# library, the link and cexpr-c.pc go with the core's "dev".
#
# SPDX-License-Identifier: MIT
install(TARGETS cexpr_c EXPORT cexpr-targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT c_runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT c_runtime
                NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS cexpr_c_static EXPORT cexpr-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/include/cexpr_c.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

cexpr_install_pkgconfig(TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/cexpr-c.pc.in OUTPUT cexpr-c.pc
                        COMPONENT dev)
cexpr_install_copyright(PACKAGE ${CEXPR_PACKAGE_c_runtime} COMPONENT c_runtime)
