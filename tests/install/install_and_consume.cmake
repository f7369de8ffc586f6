# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Installs the build tree into a fresh prefix, then builds and runs the
# consumer against the installed tree twice: with find_package(zeley8 CONFIG)
# and CMake, and with pkg-config and a plain compiler command.  Each time the
# loader must choose the processor target TARGET among the installed ones,
# for the linked consumer and for one that dlopens the library, and the
# baseline y8 once the processor's AVX2 is masked from glibc.
#
#   cmake -DBUILD_DIR=... -DCONFIG=... -DWORK_DIR=... -DSOURCE_DIR=...
#         -DLIBDIR=... -DINCLUDEDIR=... -DGENERATOR=... -DCXX=...
#         -DCOMPILE_FLAGS=... -DLINK_FLAGS=... -DLEVELS=... -DTARGET=...
#         -P install_and_consume.cmake
#
# COMPILE_FLAGS and LINK_FLAGS are the sanitizer options of the build, which
# a program linking its libraries needs too.  LEVELS are the glibc-hwcaps
# levels of the variant targets; TARGET is the code the loader should pick.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
string(REPLACE "," ";" LEVELS "${LEVELS}")
set(consumer_src ${CMAKE_CURRENT_LIST_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# glibc with the processor's AVX2 masked: no variant level is supported.
set(without_avx2 ${CMAKE_COMMAND} -E env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2)

# A consumer prints the check value and the target the loader chose; anything
# else is a failure.  With variants, it runs again with AVX2 masked.
function(run_consumer what program)
  set(prefix_of_check "CRC-32/MPEG-2 0376e6e7 0376e6e7 .* ")
  if(what MATCHES "dlopen")
    set(prefix_of_check "dlopen 0376e6e7 ")
  endif()
  run("${what}" ${program})
  if(NOT run_output MATCHES "${prefix_of_check}target ${TARGET}\n")
    message(FATAL_ERROR "${what} printed: ${run_output}(want target ${TARGET})")
  endif()
  message(STATUS "${what}: ${run_output}")
  if(LEVELS)
    run("${what}, AVX2 masked" ${without_avx2} ${program})
    if(NOT run_output MATCHES "${prefix_of_check}target y8\n")
      message(FATAL_ERROR "${what} with AVX2 masked printed: ${run_output}(want target y8)")
    endif()
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})

set(expected
  ${INCLUDEDIR}/zeley8.h ${INCLUDEDIR}/zeley8.hpp
  ${LIBDIR}/cmake/zeley8/zeley8Config.cmake ${LIBDIR}/cmake/zeley8/zeley8ConfigVersion.cmake
  ${LIBDIR}/pkgconfig/zeley8.pc)
set(soname_links ${LIBDIR}/libzeley8.so ${LIBDIR}/libzeley8.so.1 ${LIBDIR}/libzelcore.so ${LIBDIR}/libzelcore.so.1)
foreach(level IN LISTS LEVELS)
  list(APPEND soname_links ${LIBDIR}/glibc-hwcaps/${level}/libzeley8.so.1)
endforeach()
foreach(f IN LISTS expected soname_links)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f IN LISTS soname_links)
  if(NOT IS_SYMLINK ${prefix}/${f})
    message(FATAL_ERROR "not a symbolic link: ${f}")
  endif()
endforeach()

# CMake: the package, its version file accepting this major and refusing another.
set(cmake_flags -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${COMPILE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run("configure with find_package" ${CMAKE_COMMAND} -S ${consumer_src} -B ${WORK_DIR}/cmake-build ${cmake_flags})
run("build with find_package" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run_consumer("find_package consumer" ${WORK_DIR}/cmake-build/consumer)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${consumer_src} -B ${WORK_DIR}/cmake-wrong-version
                        ${cmake_flags} -DZEL_WANTED_VERSION=2023
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "find_package(zeley8 2023) accepted version 2022")
endif()

# pkg-config: only the installed zeley8.pc is visible.
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  run("scripts/install-deps test" ${SOURCE_DIR}/scripts/install-deps test)
  find_program(PKG_CONFIG pkg-config REQUIRED)
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
run("pkg-config --modversion" ${PKG_CONFIG} --modversion zeley8)
string(STRIP "${run_output}" modversion)
if(NOT modversion MATCHES "^2022\\.0\\.0$")
  message(FATAL_ERROR "zeley8.pc has version '${modversion}'")
endif()
run("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs zeley8)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run("pkg-config --variable=libdir" ${PKG_CONFIG} --variable=libdir zeley8)
string(STRIP "${run_output}" pc_libdir)
separate_arguments(extra_compile UNIX_COMMAND "${COMPILE_FLAGS}")
separate_arguments(extra_link UNIX_COMMAND "${LINK_FLAGS}")
run("compile with pkg-config"
  ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror ${extra_compile}
  ${consumer_src}/consumer.cpp ${pc_flags} ${extra_link} -Wl,-rpath,${pc_libdir} -o ${WORK_DIR}/pc-consumer)
run_consumer("pkg-config consumer" ${WORK_DIR}/pc-consumer)

# A program that dlopens the library by its soname, finding it through its
# own run path in the installed tree.
run("compile the dlopen consumer"
  ${CXX} -std=c++20 -Wall -Wextra -Werror ${extra_compile} -I${prefix}/${INCLUDEDIR}
  ${consumer_src}/dlopen_consumer.cpp ${extra_link} -Wl,-rpath,${prefix}/${LIBDIR} -o ${WORK_DIR}/dlopen-consumer)
run_consumer("dlopen consumer" ${WORK_DIR}/dlopen-consumer)
