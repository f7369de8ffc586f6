# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Combinations of the options that cannot build, refused at configure time
# with what to do instead.
if(ZEL_SANITIZE AND ZEL_TSAN)
  message(FATAL_ERROR "ZEL_SANITIZE and ZEL_TSAN exclude each other: one sanitizer runtime per program")
endif()
if(ZEL_FUZZ AND ZEL_TSAN)
  message(FATAL_ERROR "ZEL_FUZZ builds with AddressSanitizer, which excludes ZEL_TSAN")
endif()
if(ZEL_FUZZ AND NOT (CMAKE_C_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
  message(FATAL_ERROR "ZEL_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
if(NOT ZEL_SHARED_LIBS AND WIN32)
  message(FATAL_ERROR "Windows builds make zeley8.dll and zelcore.dll only: configure without BUILD_SHARED_LIBS=OFF")
endif()
if(NOT ZEL_SHARED_LIBS AND ZEL_BUILD_TESTS)
  message(FATAL_ERROR "The test suite runs against the shared libraries (with a test double of libzelcore): "
                      "configure the static archives with -DZEL_BUILD_TESTS=OFF")
endif()
if(NOT ZEL_SHARED_LIBS AND ZEL_PYTHON)
  message(FATAL_ERROR "The Python module carries the shared libraries beside itself: "
                      "configure it without BUILD_SHARED_LIBS=OFF")
endif()
