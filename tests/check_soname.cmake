# Checks that the shared library carries the expected SONAME (lib<name>.so.<major>).
#
# SPDX-License-Identifier: MIT
find_program(READELF NAMES readelf)
if(NOT READELF)
    message(STATUS "readelf not found; SONAME not checked")
    return()
endif()
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
if(NOT dynamic MATCHES "Library soname: \\[${SONAME}\\]")
    message(FATAL_ERROR "${LIBRARY} lacks the SONAME ${SONAME}:\n${dynamic}")
endif()
message(STATUS "SONAME ${SONAME}")
