# Checks that the evaluator library defines dynamic symbols of its own namespace only: none of the
# core's objects that it carries, nor of the standard library's templates, may leak out. Run as:
# cmake -DNM=nm -DLIBRARY=libcexpr_eval.so -P check_exports.cmake
#
# SPDX-License-Identifier: MIT
execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(foreign "")
set(own 0)
foreach(line IN LISTS lines)
    # "<address> <type> <name>[@@version]"; absolute symbols (type A) name the version nodes.
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.*)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
        if(CMAKE_MATCH_2 MATCHES "^((typeinfo|typeinfo name|vtable) for )?cexpr_eval::")
            math(EXPR own "${own} + 1")
        else()
            list(APPEND foreign "${CMAKE_MATCH_2}")
        endif()
    endif()
endforeach()
if(foreign)
    string(REPLACE ";" "\n  " text "${foreign}")
    message(FATAL_ERROR "${LIBRARY} exports symbols outside cexpr_eval:\n  ${text}")
endif()
if(own EQUAL 0)
    message(FATAL_ERROR "${LIBRARY} exports nothing of cexpr_eval")
endif()
message(STATUS "${own} symbols, all in cexpr_eval")
