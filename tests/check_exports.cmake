# Compares the dynamic symbols that the shared library defines with the list of its public
# interface. Run as: cmake -DNM=nm -DLIBRARY=libcexpr.so -DEXPECTED=exported_symbols.txt -P ...
#
# SPDX-License-Identifier: MIT
execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(actual "")
foreach(line IN LISTS lines)
    # "<address> <type> <name>[@@version]"; absolute symbols (type A) name the version nodes.
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.*)$")
        if(NOT CMAKE_MATCH_1 STREQUAL "A")
            string(REGEX REPLACE "@@?[A-Za-z0-9_.]+$" "" name "${CMAKE_MATCH_2}")
            list(APPEND actual "${name}")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES actual)
list(SORT actual)

file(STRINGS ${EXPECTED} expected)
list(SORT expected)

set(extra ${actual})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
if(extra OR missing)
    string(REPLACE ";" "\n  " extra_text "${extra}")
    string(REPLACE ";" "\n  " missing_text "${missing}")
    message(FATAL_ERROR "exported symbols differ from the public interface\n"
                        "exported but not public:\n  ${extra_text}\n"
                        "public but not exported:\n  ${missing_text}")
endif()
message(STATUS "${LIBRARY} exports exactly the public interface")
