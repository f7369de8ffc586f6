# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Every test of the build has a TIMEOUT, the tests GoogleTest discovery adds
# included: reads CTest's own list of the tests and their properties.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build directory> -P check_timeouts.cmake
execute_process(COMMAND ${CTEST} --show-only=json-v1
                WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed (${status}): ${errors}")
endif()

string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no tests in ${BUILD_DIR}")
endif()
set(untimed "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  set(timeout 0)
  string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${i} properties)
  if(NOT none)
    string(JSON n LENGTH "${properties}")
    if(n GREATER 0)
      math(EXPR last_property "${n} - 1")
      foreach(j RANGE ${last_property})
        string(JSON property GET "${properties}" ${j} name)
        if(property STREQUAL "TIMEOUT")
          string(JSON timeout GET "${properties}" ${j} value)
        endif()
      endforeach()
    endif()
  endif()
  if(NOT timeout GREATER 0)
    list(APPEND untimed "${name}")
  endif()
endforeach()
if(untimed)
  list(LENGTH untimed n)
  list(JOIN untimed "\n  " names)
  message(FATAL_ERROR "${n} of ${count} tests have no TIMEOUT:\n  ${names}")
endif()
message(STATUS "all ${count} tests have a TIMEOUT")
