# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The source tree built inside someone else's project with
# add_subdirectory, and the consumers linked to zeley8::zeley8,
# zeley8::zelmodel and zeley8::cxx as with find_package.  Embedded, the project compiles with the including
# project's warning settings (no -Werror of its own), defines no tests,
# examples or benchmarks (the consumer checks), and installs nothing.
#
#   cmake <common.cmake's variables> -P add_subdirectory.cmake
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
run("configure" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${build} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    -DZEL_CONSUME=subdirectory -DZEL_SOURCE_DIR=${SOURCE_DIR})
file(READ ${build}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
set(library_sources 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  string(FIND "${file}" "${SOURCE_DIR}/src/" in_src)
  string(FIND "${file}" "${SOURCE_DIR}/tools/" in_tools)
  if(in_src EQUAL 0 OR in_tools EQUAL 0)
    math(EXPR library_sources "${library_sources} + 1")
    if(command MATCHES "-Werror")
      message(FATAL_ERROR "-Werror in the consumer's build of ${file}: ${command}")
    endif()
  endif()
endforeach()
if(library_sources EQUAL 0)
  message(FATAL_ERROR "the library's sources are not compiled in the consumer's build")
endif()
message(STATUS "${library_sources} sources of the library and zelcrc, none with -Werror")

run("build" ${CMAKE_COMMAND} --build ${build} -j 4)
foreach(program consumer c_consumer)
  expect_output("${program}" "${consumer_check}" ${build}/${program})
endforeach()
expect_model_check(model_consumer ${build}/model_consumer)
run("cmake --install" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE installed ${WORK_DIR}/prefix/*)
if(installed)
  message(FATAL_ERROR "add_subdirectory(zeley8) installed files of its own: ${installed}")
endif()
