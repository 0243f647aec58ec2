# The dist folder stands for the platform: what the host provides lies in <dist>/lib beside
# saver-host, found through $ORIGIN/lib; what only a bundle uses lies in the bundle's
# Contents/Frameworks, found from its executable through $ORIGIN/../Frameworks, so that a bundle
# installed anywhere runs in any host. Binaries of the build tree keep their build RUNPATHs;
# every copy made here carries an $ORIGIN-relative one only.
#
# orvellum_host_library(<target>)
#   A shared library that the host provides: copied to <dist>/lib, marked so that bundles linking
#   it leave it to the host.
# orvellum_host_executable(<target>)
#   A program of the host: built into <dist>, finding the host's libraries in <dist>/lib.
# orvellum_dist_module_folder(LIBRARY <host library> FOLDER <name> MODULES <module targets>...)
#   For a library that finds run-time modules in a folder beside its own file: copies the modules
#   into <name>/ beside the library's copy in <dist>/lib, finding the host's libraries in "..".
# orvellum_dist_copy(<consumer> <target> <folder> <runpath>)
#   Copies the target's file into the folder whenever it is rebuilt, its RUNPATH replaced by the
#   given one; <consumer> (a target) is built after the copy.

set(ORVELLUM_DIST_LIB_DIR ${ORVELLUM_DIST_DIR}/lib)
set(ORVELLUM_COPY_ELF_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvellumCopyElf.cmake)

# Every copy into <dist>/lib, so that the host's programs can wait for all of them.
add_custom_target(orvellum_host_libraries ALL)

function(_orvellum_built_file_name out target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "MODULE_LIBRARY")
    set(prefix ${CMAKE_SHARED_MODULE_PREFIX})
    set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    message(FATAL_ERROR "${target}: only shared libraries and modules go into the dist, not ${type}")
  endif()
  foreach(property PREFIX SUFFIX OUTPUT_NAME)
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      string(TOLOWER ${property} name)
      set(${name} ${value})
    endif()
  endforeach()
  if(NOT DEFINED output_name)
    set(output_name ${target})
  endif()
  set(${out} "${prefix}${output_name}${suffix}" PARENT_SCOPE)
endfunction()

function(orvellum_dist_copy consumer target folder runpath)
  _orvellum_built_file_name(name ${target})
  set(copy "${folder}/${name}")
  add_custom_command(OUTPUT "${copy}"
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> "-DCOPY=${copy}" "-DRUNPATH=${runpath}"
            -P ${ORVELLUM_COPY_ELF_SCRIPT}
    DEPENDS ${target} ${ORVELLUM_COPY_ELF_SCRIPT}
    COMMENT "Copying ${name} into ${folder}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "${consumer}_copies_${target}" step)
  add_custom_target(${step} DEPENDS "${copy}")
  add_dependencies(${consumer} ${step})
endfunction()

function(orvellum_host_library target)
  set_target_properties(${target} PROPERTIES ORVELLUM_HOST_PROVIDED ON)
  orvellum_dist_copy(orvellum_host_libraries ${target} ${ORVELLUM_DIST_LIB_DIR} "$ORIGIN")
endfunction()

function(orvellum_host_executable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${ORVELLUM_DIST_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/lib")
  add_dependencies(${target} orvellum_host_libraries)
endfunction()

function(orvellum_dist_module_folder)
  cmake_parse_arguments(M "" "LIBRARY;FOLDER" "MODULES" ${ARGN})
  if(NOT M_LIBRARY OR NOT M_FOLDER OR NOT M_MODULES)
    message(FATAL_ERROR "orvellum_dist_module_folder: needs LIBRARY, FOLDER and MODULES")
  endif()
  get_target_property(hosted ${M_LIBRARY} ORVELLUM_HOST_PROVIDED)
  if(NOT hosted)
    message(FATAL_ERROR "orvellum_dist_module_folder: ${M_LIBRARY} is no host library")
  endif()
  foreach(module IN LISTS M_MODULES)
    orvellum_dist_copy(orvellum_host_libraries ${module} "${ORVELLUM_DIST_LIB_DIR}/${M_FOLDER}" "$ORIGIN/..")
  endforeach()
endfunction()
