# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Installs this build into a fresh prefix and uses the installed tree as
# someone else would: the files and their run paths, the licence, zelcrc,
# consumers built with find_package(zeley8 CONFIG) (zeley8.h and zelmodel.h
# from C, zeley8.hpp from C++), the version file refusing another major
# release, consumers built by pkg-config (zeley8.hpp with zeley8 and
# zelmodel, zelmodel.h from C with zelmodel), and one that dlopens
# libzeley8.  Each consumer of zeley8 must find the processor target TARGET
# chosen by the loader among the installed ones, and the baseline y8 once
# the processor's AVX2 is masked from glibc; the consumers of zelmodel.h
# print the catalogue's check values and need no libzeley8; all run still
# once the development files (headers, package files, unversioned links)
# are removed.  Last, `cmake --install --strip`.
#
#   cmake -DBUILD_DIR=... -DCONFIG=... plus common.cmake's variables
#         -DBINDIR=... -DLIBDIR=... -DINCLUDEDIR=... -DDOCDIR=... -DMANDIR=...
#         -DCOMPILE_FLAGS=... -DLINK_FLAGS=... -DLEVELS=... -DTARGET=...
#         -P install_and_consume.cmake
#
# COMPILE_FLAGS and LINK_FLAGS are the sanitizer options of the build, which
# a program linking its libraries needs too.  LEVELS are the glibc-hwcaps
# levels of the variant targets; TARGET is the code the loader should pick.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

set(prefix ${WORK_DIR}/prefix)
string(REPLACE "," ";" LEVELS "${LEVELS}")
set(consumer_src ${CMAKE_CURRENT_LIST_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})

set(development_files
  ${INCLUDEDIR}/zeley8.h ${INCLUDEDIR}/zeley8.hpp ${INCLUDEDIR}/zelmodel.h
  ${LIBDIR}/cmake/zeley8/zeley8Config.cmake ${LIBDIR}/cmake/zeley8/zeley8ConfigVersion.cmake
  ${LIBDIR}/pkgconfig/zeley8.pc ${LIBDIR}/pkgconfig/zelmodel.pc
  ${LIBDIR}/libzeley8.so ${LIBDIR}/libzelmodel.so ${LIBDIR}/libzelcore.so)
set(variant_libraries "")
foreach(level IN LISTS LEVELS)
  list(APPEND variant_libraries ${LIBDIR}/glibc-hwcaps/${level}/libzeley8.so.1)
endforeach()
set(runtime_files ${LIBDIR}/libzeley8.so.1 ${LIBDIR}/libzelmodel.so.1 ${LIBDIR}/libzelcore.so.1 ${variant_libraries}
  ${BINDIR}/zelcrc ${DOCDIR}/LICENSE)
if(EXISTS ${SOURCE_DIR}/tools/zelcrc.1)
  list(APPEND runtime_files ${MANDIR}/man1/zelcrc.1)
endif()
foreach(f IN LISTS development_files runtime_files)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f ${LIBDIR}/libzeley8.so ${LIBDIR}/libzeley8.so.1 ${LIBDIR}/libzelmodel.so ${LIBDIR}/libzelmodel.so.1
          ${LIBDIR}/libzelcore.so ${LIBDIR}/libzelcore.so.1 ${variant_libraries})
  if(NOT IS_SYMLINK ${prefix}/${f})
    message(FATAL_ERROR "not a symbolic link: ${f}")
  endif()
endforeach()

# Run paths relative to the installed files only: nothing of the build tree.
file(RELATIVE_PATH bin_to_lib ${prefix}/${BINDIR} ${prefix}/${LIBDIR})
expect_run_path(${prefix}/${LIBDIR}/libzeley8.so.1 "$ORIGIN")
expect_run_path(${prefix}/${LIBDIR}/libzelmodel.so.1 "$ORIGIN")
# libzelmodel needs libzelcore, and no libzeley8 or C++ runtime.
needed_libraries(${prefix}/${LIBDIR}/libzelmodel.so.1 needed)
list(REMOVE_ITEM needed libc.so.6)
list(FILTER needed EXCLUDE REGEX "^lib(a|ub|t)san\\.so")  # an instrumented build's runtimes
if(NOT needed STREQUAL "libzelcore.so.1")
  message(FATAL_ERROR "libzelmodel.so.1 needs ${needed}, not libzelcore.so.1 alone (and the C library)")
endif()
expect_run_path(${prefix}/${LIBDIR}/libzelcore.so.1 "")
expect_run_path(${prefix}/${BINDIR}/zelcrc "$ORIGIN/${bin_to_lib}")
foreach(library IN LISTS variant_libraries)
  expect_run_path(${prefix}/${library} "$ORIGIN/../..")
endforeach()

# The licence travels with the tree and is named in every package file.
run("compare LICENSE" ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/LICENSE ${prefix}/${DOCDIR}/LICENSE)
foreach(f ${LIBDIR}/cmake/zeley8/zeley8Config.cmake ${LIBDIR}/pkgconfig/zeley8.pc ${LIBDIR}/pkgconfig/zelmodel.pc)
  file(STRINGS ${prefix}/${f} licence REGEX "SPDX-License-Identifier: BSD-3-Clause")
  if(NOT licence)
    message(FATAL_ERROR "${f} does not name the licence")
  endif()
endforeach()

expect_output("installed zelcrc" "${zelcrc_check}" ${prefix}/${BINDIR}/zelcrc --string 123456789)

# A consumer prints the check value and the target the loader chose; with
# variants installed, it runs again with AVX2 masked from glibc, which then
# supports no variant's level, and where it chose v4, with AVX-512 masked,
# which leaves v3.
function(run_consumer program)
  expect_output("${program}" "${consumer_check} .*target ${TARGET}\n" ${program})
  if("${TARGET}" STREQUAL "v4" AND "x86-64-v3" IN_LIST LEVELS)
    expect_output("${program}, AVX-512 masked" "${consumer_check} .*target v3\n"
                  ${CMAKE_COMMAND} -E env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F ${program})
  endif()
  if(LEVELS)
    expect_output("${program}, AVX2 masked" "${consumer_check} .*target y8\n"
                  ${CMAKE_COMMAND} -E env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2 ${program})
  endif()
endfunction()

# A consumer of zelmodel.h alone: the check values, from libzelmodel
# without libzeley8.
function(run_model_consumer program)
  expect_model_check("${program}" ${program})
  needed_libraries(${program} needed)
  if(NOT "libzelmodel.so.1" IN_LIST needed OR needed MATCHES "zeley8")
    message(FATAL_ERROR "${program} needs ${needed}, not libzelmodel.so.1 alone of the project's libraries")
  endif()
endfunction()

# CMake: the package, its version file accepting this major and refusing another.
set(cmake_flags -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
  "-DCMAKE_C_FLAGS=${COMPILE_FLAGS}" "-DCMAKE_CXX_FLAGS=${COMPILE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run("configure with find_package" ${CMAKE_COMMAND} -S ${consumer_src} -B ${WORK_DIR}/cmake-build ${cmake_flags})
run("build with find_package" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
set(programs ${WORK_DIR}/cmake-build/consumer ${WORK_DIR}/cmake-build/c_consumer)
set(model_programs ${WORK_DIR}/cmake-build/model_consumer)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${consumer_src} -B ${WORK_DIR}/cmake-wrong-version
                        ${cmake_flags} -DZEL_WANTED_VERSION=2023
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "find_package(zeley8 2023) accepted version 2022")
endif()

# pkg-config: only the installed .pc files are visible; the README's
# command for zeley8.hpp, naming both libraries.
use_only_pc_dir(${prefix}/${LIBDIR}/pkgconfig)
foreach(package zeley8 zelmodel)
  expect_pkg_config(${package} --modversion 2022.0.0)
  expect_pkg_config(${package} --variable=prefix ${prefix})
  expect_pkg_config(${package} --variable=libdir ${prefix}/${LIBDIR})
endforeach()
expect_pkg_config(zelmodel --libs "-L${prefix}/${LIBDIR} -lzelmodel")
run("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs zeley8 zelmodel)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run("pkg-config --variable=libdir" ${PKG_CONFIG} --variable=libdir zeley8)
string(STRIP "${run_output}" pc_libdir)
separate_arguments(extra_compile UNIX_COMMAND "${COMPILE_FLAGS}")
separate_arguments(extra_link UNIX_COMMAND "${LINK_FLAGS}")
run("compile with pkg-config"
  ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror ${extra_compile}
  ${consumer_src}/consumer.cpp ${pc_flags} ${extra_link} -Wl,-rpath,${pc_libdir} -o ${WORK_DIR}/pc-consumer)
list(APPEND programs ${WORK_DIR}/pc-consumer)
run("pkg-config --cflags --libs zelmodel" ${PKG_CONFIG} --cflags --libs zelmodel)
separate_arguments(pc_model_flags UNIX_COMMAND "${run_output}")
run("compile the zelmodel consumer with pkg-config"
  ${CC} -std=c11 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror ${extra_compile}
  ${SOURCE_DIR}/examples/zelmodel_check.c ${pc_model_flags} ${extra_link} -Wl,-rpath,${pc_libdir}
  -o ${WORK_DIR}/pc-model-consumer)
list(APPEND model_programs ${WORK_DIR}/pc-model-consumer)

# A program that dlopens the library by its soname, finding it through its
# own run path in the installed tree.  DT_RPATH rather than DT_RUNPATH: under
# the sanitizers dlopen is called from their runtime, and only an RPATH of the
# executable serves every caller in the process.
run("compile the dlopen consumer"
  ${CXX} -std=c++20 -Wall -Wextra -Werror ${extra_compile} -I${prefix}/${INCLUDEDIR}
  ${consumer_src}/dlopen_consumer.cpp ${extra_link} -Wl,--disable-new-dtags,-rpath,${prefix}/${LIBDIR} -o ${WORK_DIR}/dlopen-consumer)
list(APPEND programs ${WORK_DIR}/dlopen-consumer)

foreach(program IN LISTS programs)
  run_consumer(${program})
endforeach()
foreach(program IN LISTS model_programs)
  run_model_consumer(${program})
endforeach()
foreach(f IN LISTS development_files)
  file(REMOVE ${prefix}/${f})
endforeach()
file(REMOVE_RECURSE ${prefix}/${INCLUDEDIR} ${prefix}/${LIBDIR}/cmake ${prefix}/${LIBDIR}/pkgconfig)
message(STATUS "development files removed")
foreach(program IN LISTS programs)
  run_consumer(${program})
endforeach()
foreach(program IN LISTS model_programs)
  run_model_consumer(${program})
endforeach()

# --strip: no symbol tables left, the exports and zelcrc intact.
set(stripped ${WORK_DIR}/stripped)
run("cmake --install --strip" ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${stripped} --strip)
foreach(f ${LIBDIR}/libzeley8.so.1 ${LIBDIR}/libzelmodel.so.1 ${LIBDIR}/libzelcore.so.1 ${BINDIR}/zelcrc)
  run("readelf -S ${f}" readelf -S -W ${stripped}/${f})
  if(run_output MATCHES "\\.symtab")
    message(FATAL_ERROR "${f} keeps its symbol table after --strip")
  endif()
endforeach()
expect_exports(${stripped}/${LIBDIR}/libzeley8.so.1 ${SOURCE_DIR}/include/zeley8.h ZEL_API -D)
expect_exports(${stripped}/${LIBDIR}/libzelmodel.so.1 ${SOURCE_DIR}/include/zelmodel.h ZELM_API -D)
expect_output("stripped zelcrc" "${zelcrc_check}" ${stripped}/${BINDIR}/zelcrc --string 123456789)
