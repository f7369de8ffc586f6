# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Windows packaging: the version resource of each module, and the MSVC
# import library zeley8.lib beside mingw's libzeley8.dll.a.

# The shared block of the version resources, from the release settings.
if(WIN32)
  enable_language(RC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in
                 ${PROJECT_BINARY_DIR}/generated/resource/version_block.rc @ONLY)
endif()

# zel_version_resource(target rc): on Windows, `rc` (which names the module
# and includes the shared block) becomes the version resource of `target`.
function(zel_version_resource target rc)
  if(WIN32)
    target_sources(${target} PRIVATE ${rc})
    set(block_dir ${PROJECT_BINARY_DIR}/generated/resource)
    set_source_files_properties(${rc} TARGET_DIRECTORY ${target}
      PROPERTIES INCLUDE_DIRECTORIES ${block_dir} OBJECT_DEPENDS ${block_dir}/version_block.rc)
  endif()
endfunction()

# zeley8.lib, in the short import format of Microsoft's linker, made from the
# module-definition file (names and ordinals of the exports), for programs
# linked with link.exe or lld-link.
if(WIN32 AND ZEL_SHARED_LIBS)
  find_program(ZEL_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(NOT ZEL_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool not found: it makes the MSVC import library zeley8.lib (apt-get install llvm)")
  endif()
  set(import_library ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/zeley8.lib)
  set(def ${CMAKE_CURRENT_LIST_DIR}/zeley8.def)
  add_custom_command(OUTPUT ${import_library}
    COMMAND ${ZEL_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -l ${import_library}
    DEPENDS ${def}
    COMMENT "Making the MSVC import library zeley8.lib"
    VERBATIM)
  add_custom_target(zeley8_msvc_import_library ALL DEPENDS ${import_library})
endif()
