# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Runs PROGRAM (through EMULATOR, if given): it must exit 0 and print
# exactly the lines of EXPECTED that are not comments (#).
#   cmake -DPROGRAM=... -DEXPECTED=... [-DEMULATOR=...] -P expect_output.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE have ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}:\n${have}${err}")
endif()
string(REPLACE "\r\n" "\n" have "${have}")
file(STRINGS ${EXPECTED} lines REGEX "^[^#]")
list(JOIN lines "\n" want)
if(NOT have STREQUAL "${want}\n")
  message(FATAL_ERROR "${PROGRAM} printed\n${have}instead of\n${want}\n")
endif()
message(STATUS "${PROGRAM}: as expected")
