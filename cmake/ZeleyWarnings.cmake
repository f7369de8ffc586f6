# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Compiler settings shared by every target of the project.  Warnings become
# errors in the development and CI presets (CMAKE_COMPILE_WARNING_AS_ERROR),
# never in a plain build, where a distribution's flags or a newer compiler
# may warn of more.
add_library(zel_warnings INTERFACE)
target_compile_options(zel_warnings INTERFACE -Wall -Wextra -Wshadow)

add_library(zel_sanitize INTERFACE)
# Instrumented builds keep their sanitizer runtime in the program, so their
# shared libraries link with undefined symbols, and checks of the shipped
# binary (exports, valgrind) do not apply to them.
if(ZEL_SANITIZE OR ZEL_TSAN OR ZEL_FUZZ)
  set(ZEL_INSTRUMENTED ON)
else()
  set(ZEL_INSTRUMENTED OFF)
endif()
if(ZEL_FUZZ)
  # libFuzzer build (clang): coverage instrumentation in the libraries too, so
  # that the fuzzer sees their branches; the fuzz targets add the driver.
  target_compile_options(zel_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(zel_sanitize INTERFACE -fsanitize=address,undefined)
elseif(ZEL_SANITIZE)
  target_compile_options(zel_sanitize INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # GCC 12 at -O3 with these sanitizers reports std::string concatenations in
  # libstdc++ as overlapping copies (a known false positive of -Wrestrict).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(zel_sanitize INTERFACE -Wno-restrict)
  endif()
  target_link_options(zel_sanitize INTERFACE -fsanitize=address,undefined)
elseif(ZEL_TSAN)
  target_compile_options(zel_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zel_sanitize INTERFACE -fsanitize=thread)
endif()
