# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Processor targets of libzeley8.  A target is the whole library built from
# the same sources with its own code generation, its own code and name in
# the version record, and the same soname, exports and behaviour.  The
# baseline y8 is the target `zeley8` in lib/ (bin/ on Windows); every other
# target `zeley8_<code>` is built into lib/<code>/ (bin/<code>/) and
# installed where the loader or the program chooses it:
#   Linux    lib/glibc-hwcaps/<level>/libzeley8.so.1: glibc (2.33 and later)
#            prefers it to lib/libzeley8.so.1 on processors of that level;
#   Windows  bin/<code>/zeley8.dll: a program picks its DLL directory.
#
# Per target: NAME, the name in the version record; OPTIONS, the code
# generation of the whole library; FOLD_OPTIONS, what the folding engines
# add; VECTOR_BITS, the widest vector they fold with; LEVEL, the
# glibc-hwcaps level; CPU_FLAGS, the /proc/cpuinfo flags a processor needs
# to run the build.
# Any x86-64 with SSE4.2; never -march=native.
set(ZEL_TARGET_y8_NAME "zelE SSE4.2 (y8)")
set(ZEL_TARGET_y8_OPTIONS -msse4.2 -mno-avx -mno-bmi -mno-bmi2 -mno-lzcnt)
set(ZEL_TARGET_y8_FOLD_OPTIONS -mpclmul)
set(ZEL_TARGET_y8_VECTOR_BITS 128)
set(ZEL_TARGET_y8_LEVEL "")
set(ZEL_TARGET_y8_CPU_FLAGS sse4_2)

# VEX encoding throughout; folds 256 bits wide where the processor has
# VPCLMULQDQ, 128 bits wide (VEX) where it has only PCLMULQDQ.
set(ZEL_TARGET_v3_NAME "zelE AVX2 (v3)")
set(ZEL_TARGET_v3_OPTIONS -march=x86-64-v3 -mtune=generic)
set(ZEL_TARGET_v3_FOLD_OPTIONS -mpclmul -mvpclmulqdq)
set(ZEL_TARGET_v3_VECTOR_BITS 256)
set(ZEL_TARGET_v3_LEVEL x86-64-v3)
set(ZEL_TARGET_v3_CPU_FLAGS avx avx2 bmi1 bmi2 fma f16c abm movbe)

# The AVX-512 code generation; folds 512 bits wide where the processor has
# VPCLMULQDQ, 128 bits wide (VEX) where it has only PCLMULQDQ.
set(ZEL_TARGET_v4_NAME "zelE AVX-512 (v4)")
set(ZEL_TARGET_v4_OPTIONS -march=x86-64-v4 -mtune=generic)
set(ZEL_TARGET_v4_FOLD_OPTIONS -mpclmul -mvpclmulqdq)
set(ZEL_TARGET_v4_VECTOR_BITS 512)
set(ZEL_TARGET_v4_LEVEL x86-64-v4)
set(ZEL_TARGET_v4_CPU_FLAGS ${ZEL_TARGET_v3_CPU_FLAGS} avx512f avx512bw avx512cd avx512dq avx512vl)

set(ZEL_TARGETS y8 v3 v4 CACHE STRING "Processor targets of libzeley8 to build (y8 first)")
list(GET ZEL_TARGETS 0 _zel_first_target)
if(NOT _zel_first_target STREQUAL "y8")
  message(FATAL_ERROR "ZEL_TARGETS must start with the baseline y8: ${ZEL_TARGETS}")
endif()
# Static archives for y8 only: the loader's choice of a variant needs
# shared libraries.
if(NOT ZEL_SHARED_LIBS)
  set(ZEL_TARGETS y8)
endif()
set(ZEL_VARIANT_TARGETS ${ZEL_TARGETS})
list(REMOVE_AT ZEL_VARIANT_TARGETS 0)

# Code generation of each target, for anything compiled with it; whether
# it includes AVX-512 (for the instruction-set tests).
foreach(code IN LISTS ZEL_TARGETS)
  if(NOT DEFINED ZEL_TARGET_${code}_NAME)
    message(FATAL_ERROR "unknown processor target '${code}' in ZEL_TARGETS")
  endif()
  if(avx512f IN_LIST ZEL_TARGET_${code}_CPU_FLAGS)
    set(ZEL_TARGET_${code}_AVX512 with-avx512)
  else()
    set(ZEL_TARGET_${code}_AVX512 without-avx512)
  endif()
  add_library(zel_target_${code} INTERFACE)
  target_compile_options(zel_target_${code} INTERFACE ${ZEL_TARGET_${code}_OPTIONS})
endforeach()
add_library(zel_target ALIAS zel_target_y8)

# `out` = the name of the CMake target `base` (library or program) built for
# processor target `code`: `base` itself for y8, `base_code` otherwise.
function(zel_target_name out base code)
  if(code STREQUAL "y8")
    set(${out} ${base} PARENT_SCOPE)
  else()
    set(${out} ${base}_${code} PARENT_SCOPE)
  endif()
endfunction()

# Directory of the variant libraries of `code` in the build tree: bin/<code>
# on Windows; lib/targets/<code> elsewhere, two levels below lib/ as the
# installed lib/glibc-hwcaps/<level>/ is (but not named glibc-hwcaps, which
# would make the loader choose a variant for the build tree's programs).
function(zel_target_output_dir out code)
  if(WIN32)
    set(${out} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${code} PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/targets/${code} PARENT_SCOPE)
  endif()
endfunction()

# Makes `library` the build for processor target `code`: its code
# generation, its fold options (read by the folding sources through the
# ZEL_FOLD_OPTIONS property), and the defines the sources read.
function(zel_set_processor_target library code)
  target_link_libraries(${library} PRIVATE zel_target_${code})
  set_target_properties(${library} PROPERTIES ZEL_FOLD_OPTIONS "${ZEL_TARGET_${code}_FOLD_OPTIONS}")
  target_compile_definitions(${library} PRIVATE
    ZEL_TARGET_CODE="${code}" ZEL_TARGET_NAME="${ZEL_TARGET_${code}_NAME}"
    ZEL_FOLD_VECTOR_BITS=${ZEL_TARGET_${code}_VECTOR_BITS})
endfunction()

# Places `library`, the libzeley8 of target `code`: a variant in its own
# output directory under the same file name.  On ELF its run path finds
# libzelcore, in the build tree as installed: beside the baseline, two
# directories up from a variant.
function(zel_place_processor_target library code)
  if(code STREQUAL "y8")
    set(run_path "$ORIGIN")
  else()
    zel_target_output_dir(dir ${code})
    set_target_properties(${library} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${dir} RUNTIME_OUTPUT_DIRECTORY ${dir} ARCHIVE_OUTPUT_DIRECTORY ${dir})
    set(run_path "$ORIGIN/../..")
  endif()
  if(NOT WIN32)
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "${run_path}")
  endif()
endfunction()

# Installs the variant libraries of `base` beside it: lib/glibc-hwcaps/<level>/
# (their libzelcore two directories up), or bin/<code>/ on Windows.
function(zel_install_variant_libraries base)
  foreach(code IN LISTS ZEL_VARIANT_TARGETS)
    zel_target_name(library ${base} ${code})
    if(WIN32)
      install(TARGETS ${library} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}/${code})
    else()
      install(TARGETS ${library} LIBRARY DESTINATION
              ${CMAKE_INSTALL_LIBDIR}/glibc-hwcaps/${ZEL_TARGET_${code}_LEVEL} NAMELINK_SKIP)
    endif()
  endforeach()
endfunction()

# `out` = the /proc/cpuinfo flags of target `code` that the build machine
# lacks (empty when it has them all, or when it has no /proc/cpuinfo).
function(zel_missing_cpu_flags out code)
  set(missing "")
  if(EXISTS /proc/cpuinfo)
    file(STRINGS /proc/cpuinfo flags_line REGEX "^flags" LIMIT_COUNT 1)
    string(REGEX REPLACE "^flags[ \t]*:" "" flags_line "${flags_line}")
    separate_arguments(have UNIX_COMMAND "${flags_line}")
    foreach(flag IN LISTS ZEL_TARGET_${code}_CPU_FLAGS)
      if(NOT flag IN_LIST have)
        list(APPEND missing ${flag})
      endif()
    endforeach()
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()
