# Runs PROGRAM with the list ARGUMENTS and fails unless it exits 0 with exactly the standard
# output in the file EXPECTED and nothing on standard error.
#
#   cmake -DPROGRAM=... -DARGUMENTS=a;b -DEXPECTED=file -P check_output.cmake
#
# SPDX-License-Identifier: MIT
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}\n"
                        "standard error:\n${errors}\n"
                        "standard output:\n${output}\n"
                        "expected:\n${expected}")
endif()
