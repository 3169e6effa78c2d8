# Compiles api/calls.cpp with one case defined, syntax only, and checks that it compiles, or that
# it fails with a message matching PATTERN. Run as:
# cmake -DCOMPILER=c++ -DSOURCE=calls.cpp -DINCLUDES=dir1;dir2 -DCASE=NAME -DEXPECT=compiles|fails
#       [-DPATTERN=regex] -P compile_check.cmake
#
# SPDX-License-Identifier: MIT
set(arguments -std=c++17 -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
    list(APPEND arguments -I${dir})
endforeach()
if(CASE)
    list(APPEND arguments -D${CASE})
endif()
execute_process(COMMAND ${COMPILER} ${arguments} ${SOURCE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "compiles")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CASE} does not compile:\n${err}")
    endif()
elseif(status EQUAL 0)
    message(FATAL_ERROR "${CASE} compiles, but must not")
elseif(PATTERN AND NOT err MATCHES "${PATTERN}")
    message(FATAL_ERROR "${CASE} fails, but not with a message matching '${PATTERN}':\n${err}")
endif()
message(STATUS "${CASE}: ${EXPECT} as expected")
