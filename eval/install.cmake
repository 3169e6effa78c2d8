# Install rules of the evaluator component, included by the project's install rules so that its
# targets join the same CMake package (find_package(cexpr) gives cexpr::eval and
# cexpr::eval_static). The shared library forms the component "eval_runtime", its own Debian
# package; the header, the static library, the link and cexpr-eval.pc go with the core's "dev".
#
# SPDX-License-Identifier: MIT
install(TARGETS cexpr_eval EXPORT cexpr-targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT eval_runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT eval_runtime
                NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS cexpr_eval_static EXPORT cexpr-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/include/cexpr_eval.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

cexpr_install_pkgconfig(TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/cexpr-eval.pc.in OUTPUT cexpr-eval.pc
                        COMPONENT dev)
cexpr_install_copyright(PACKAGE ${CEXPR_PACKAGE_eval_runtime} COMPONENT eval_runtime)
