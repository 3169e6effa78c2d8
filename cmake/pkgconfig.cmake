# pkg-config files that follow their install tree wherever it is moved. cexpr_install_pkgconfig
# configures a template with @CEXPR_PC_PREFIX@, @CEXPR_PC_LIBDIR@ and @CEXPR_PC_INCLUDEDIR@ and
# installs the result into CEXPR_INSTALL_PKGCONFIGDIR. The prefix is written relative to the file's
# own folder (${pcfiledir}/../.. for lib/pkgconfig, one more step for a multiarch libdir), so
# "PKG_CONFIG_PATH=PREFIX/lib/pkgconfig pkg-config --cflags --libs NAME" is right for an install
# made with --prefix and then moved. A directory configured as an absolute path stays absolute;
# when the pkg-config folder itself is absolute, the prefix is the configured one.
#
#   cexpr_install_pkgconfig(TEMPLATE file.pc.in OUTPUT name.pc COMPONENT component)
#
# SPDX-License-Identifier: MIT

set(CEXPR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    CACHE STRING "Where to install the pkg-config files, relative to the prefix")

# The prefix as seen from the pkg-config folder: one "/.." per component of its relative path.
function(cexpr_pc_prefix out)
    if(IS_ABSOLUTE "${CEXPR_INSTALL_PKGCONFIGDIR}")
        set(${out} "${CMAKE_INSTALL_PREFIX}" PARENT_SCOPE)
        return()
    endif()
    set(prefix "\${pcfiledir}")
    string(REPLACE "/" ";" components "${CEXPR_INSTALL_PKGCONFIGDIR}")
    foreach(component IN LISTS components)
        if(component STREQUAL "..")
            message(FATAL_ERROR "CEXPR_INSTALL_PKGCONFIGDIR must not climb out of the prefix: "
                                "${CEXPR_INSTALL_PKGCONFIGDIR}")
        elseif(NOT component STREQUAL "" AND NOT component STREQUAL ".")
            string(APPEND prefix "/..")
        endif()
    endforeach()
    set(${out} "${prefix}" PARENT_SCOPE)
endfunction()

function(cexpr_pc_path out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

function(cexpr_install_pkgconfig)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TEMPLATE;OUTPUT;COMPONENT" "")
    cexpr_pc_prefix(CEXPR_PC_PREFIX)
    cexpr_pc_path(CEXPR_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
    cexpr_pc_path(CEXPR_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
    configure_file(${arg_TEMPLATE} ${PROJECT_BINARY_DIR}/${arg_OUTPUT} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${arg_OUTPUT}
            DESTINATION ${CEXPR_INSTALL_PKGCONFIGDIR} COMPONENT ${arg_COMPONENT})
endfunction()
