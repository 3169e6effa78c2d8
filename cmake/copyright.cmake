# The licence as Debian packages carry it: a copyright file in the machine-readable format, made
# from LICENSE at configure time and installed as share/doc/<package>/copyright with each
# component, so that every package made from the install rules holds it.
#
#   cexpr_install_copyright(PACKAGE name COMPONENT component)
#
# SPDX-License-Identifier: MIT

set(cexpr_copyright_file ${PROJECT_BINARY_DIR}/copyright)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE cexpr_license_text)
# The licence's terms, without its title and copyright lines, which the format puts in fields.
string(FIND "${cexpr_license_text}" "Permission is hereby granted" cexpr_terms_start)
if(cexpr_terms_start LESS 0)
    message(FATAL_ERROR "LICENSE does not hold the expected MIT terms")
endif()
string(SUBSTRING "${cexpr_license_text}" ${cexpr_terms_start} -1 cexpr_license_terms)
string(STRIP "${cexpr_license_terms}" cexpr_license_terms)
# In the format, the text is indented by one space and an empty line is written " .".
string(REPLACE "\n\n" "\n.\n" cexpr_license_terms "${cexpr_license_terms}")
string(REPLACE "\n" "\n " cexpr_license_terms "${cexpr_license_terms}")
file(CONFIGURE OUTPUT ${cexpr_copyright_file} @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: the cexpr authors
License: Expat
 @cexpr_license_terms@
")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE)

function(cexpr_install_copyright)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "PACKAGE;COMPONENT" "")
    install(FILES ${cexpr_copyright_file} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${arg_PACKAGE}
            COMPONENT ${arg_COMPONENT})
endfunction()
