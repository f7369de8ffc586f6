# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# What the packaging tests share.  They run as `cmake -P`, given
#   SOURCE_DIR  the source tree          WORK_DIR   a scratch directory of their own
#   GENERATOR   the build's generator    CC, CXX    its compilers
#   TOOLCHAIN   its toolchain file (cross builds; else empty)
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/ZeleyExports.cmake)

# Runs a command; a non-zero exit fails the test.  Its output in run_output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Runs <program> with its arguments: it must print <regex>.
function(expect_output what regex)
  run("${what}" ${ARGN})
  if(NOT run_output MATCHES "${regex}")
    message(FATAL_ERROR "${what} printed: ${run_output}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

# The consumer programs print the CRC-32/MPEG-2 check value.
set(consumer_check "CRC-32/MPEG-2 0376e6e7")
# zelcrc prints the CRC-32 of the nine digits.
set(zelcrc_check "^cbf43926 +\"123456789\"")

# The consumer of zelmodel.h, examples/zelmodel_check.c, prints the check
# values of examples/zelmodel_check.expected.
function(expect_model_check what)
  run("${what}" ${ARGN})
  string(REPLACE "\r\n" "\n" have "${run_output}")
  file(STRINGS ${SOURCE_DIR}/examples/zelmodel_check.expected lines REGEX "^[^#]")
  list(JOIN lines "\n" want)
  if(NOT have STREQUAL "${want}\n")
    message(FATAL_ERROR "${what} printed:\n${have}instead of\n${want}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

# Configures and builds the library and zelcrc from <source> in <dir>,
# Release, with this build's compilers; more cache settings after them.
function(scratch_build source dir)
  if(TOOLCHAIN)
    set(compilers -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  else()
    set(compilers -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})
  endif()
  run("configure ${dir}" ${CMAKE_COMMAND} -S ${source} -B ${dir} -G ${GENERATOR} ${compilers}
      -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF -DZEL_BUILD_BENCH=OFF ${ARGN})
  run("build ${dir}" ${CMAKE_COMMAND} --build ${dir} -j 4)
endfunction()

# The names <file> defines as global symbols (an object, archive or shared
# library with -D), sorted.
function(defined_globals file out_var)
  run("nm ${file}" nm --defined-only -g --format=just-symbols ${ARGN} ${file})
  string(REGEX MATCHALL "[^\n]+" names "${run_output}")
  list(FILTER names EXCLUDE REGEX ":$")  # an archive member's name
  list(SORT names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# <file> defines exactly the names its header declares with <macro>.
function(expect_exports file header macro)
  zel_exported_names(${header} ${macro} want)
  defined_globals(${file} have ${ARGN})
  if(NOT have STREQUAL want)
    message(FATAL_ERROR "${file} defines\n  ${have}\ninstead of\n  ${want}")
  endif()
  list(LENGTH want count)
  message(STATUS "${file}: exactly the ${count} exports")
endfunction()

# The shared objects <program> needs (ELF DT_NEEDED).
function(needed_libraries program out_var)
  run("readelf -d ${program}" readelf -d ${program})
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" entries "${run_output}")
  string(REGEX REPLACE "\\(NEEDED\\)[^[]*\\[([^]]+)\\]" "\\1" entries "${entries}")
  set(${out_var} ${entries} PARENT_SCOPE)
endfunction()

# The run path of an ELF file (DT_RUNPATH or DT_RPATH) is <want>.
function(expect_run_path file want)
  file(READ_ELF ${file} RUNPATH runpath RPATH rpath)
  if(NOT "${runpath}${rpath}" STREQUAL "${want}")
    message(FATAL_ERROR "${file}: run path '${runpath}${rpath}', not '${want}'")
  endif()
endfunction()

# pkg-config (PKG_CONFIG) sees the .pc files of <dir> only.
macro(use_only_pc_dir dir)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_LIBDIR} ${dir})
  set(ENV{PKG_CONFIG_PATH} "")
endmacro()

# `pkg-config <option> <package>` prints <want>.
function(expect_pkg_config package option want)
  run("pkg-config ${option} ${package}" ${PKG_CONFIG} ${option} ${package})
  string(STRIP "${run_output}" have)
  if(NOT have STREQUAL want)
    message(FATAL_ERROR "pkg-config ${option} ${package} gives '${have}', not '${want}'")
  endif()
endfunction()
