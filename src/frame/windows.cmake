# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Windows packaging: the version resource of each module, and the MSVC
# import libraries zeley8.lib and zelmodel.lib beside mingw's
# libzeley8.dll.a and libzelmodel.dll.a.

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

# The import libraries in the short import format of Microsoft's linker, for
# programs linked with link.exe or lld-link: zeley8.lib from the
# module-definition file (names and ordinals of the exports), zelmodel.lib
# from one written here with the names zelmodel.h exports (zelmodel.dll
# exports them by name, from their dllexport declarations).
if(WIN32 AND ZEL_SHARED_LIBS)
  find_program(ZEL_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(NOT ZEL_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool not found: it makes the MSVC import libraries (apt-get install llvm)")
  endif()
  set(zelmodel_header ${PROJECT_SOURCE_DIR}/include/zelmodel.h)
  zel_exported_names(${zelmodel_header} ZELM_API zelmodel_exports)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zelmodel_header})
  list(JOIN zelmodel_exports "\n  " zelmodel_exports)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/zelmodel.def
       CONTENT "LIBRARY zelmodel.dll\nEXPORTS\n  ${zelmodel_exports}\n")

  foreach(module zeley8 zelmodel)
    set(import_library ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${module}.lib)
    if(module STREQUAL "zeley8")
      set(def ${CMAKE_CURRENT_LIST_DIR}/zeley8.def)
    else()
      set(def ${PROJECT_BINARY_DIR}/generated/zelmodel.def)
    endif()
    add_custom_command(OUTPUT ${import_library}
      COMMAND ${ZEL_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -l ${import_library}
      DEPENDS ${def}
      COMMENT "Making the MSVC import library ${module}.lib"
      VERBATIM)
    add_custom_target(${module}_msvc_import_library ALL DEPENDS ${import_library})
  endforeach()
endif()
