# orvellum_add_saver_bundle(TARGET <t> NAME <BundleName> INFO_PLIST <file> [RESOURCES <dir>]
#                           [OUTPUT_DIR <dir>] SOURCES ... [LIBS ...])
# Builds any screen-saver bundle (the product's own is orvellum_add_brennex_orvellum_saver in
# saver/): a shared object that saver-host opens, laid out as
#   <OUTPUT_DIR or ORVELLUM_DIST_DIR>/<BundleName>.saver/Contents/{Info.plist, MacOS/<BundleName>, Resources/...}
# INFO_PLIST goes through configure_file(@ONLY) with @BUNDLE_NAME@ set; RESOURCES is copied whole,
# again whenever one of its files changes.
# A bundle in the dist is self-contained (see OrvellumDist.cmake): the shared libraries of LIBS
# that the host does not provide go into Contents/Frameworks, found through $ORIGIN/../Frameworks,
# and the host's own are left to the host that loads it. A bundle built elsewhere, for tests,
# keeps build-tree RUNPATHs, so that any test program can load it.
function(orvellum_add_saver_bundle)
  cmake_parse_arguments(B "" "TARGET;NAME;INFO_PLIST;RESOURCES;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  foreach(required TARGET NAME INFO_PLIST SOURCES)
    if(NOT B_${required})
      message(FATAL_ERROR "orvellum_add_saver_bundle: ${required} is missing")
    endif()
  endforeach()
  if(NOT B_OUTPUT_DIR)
    set(B_OUTPUT_DIR ${ORVELLUM_DIST_DIR})
  endif()
  set(contents "${B_OUTPUT_DIR}/${B_NAME}.saver/Contents")

  add_library(${B_TARGET} MODULE ${B_SOURCES})
  target_link_libraries(${B_TARGET} PRIVATE platform::screensaver ${B_LIBS})
  set_target_properties(${B_TARGET} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${contents}/MacOS"
    OUTPUT_NAME "${B_NAME}"
    PREFIX ""
    SUFFIX "")
  if(B_OUTPUT_DIR STREQUAL ORVELLUM_DIST_DIR)
    _orvellum_bundle_frameworks(${B_TARGET} "${contents}" ${B_LIBS})
  endif()

  set(BUNDLE_NAME ${B_NAME})
  configure_file(${B_INFO_PLIST} "${contents}/Info.plist" @ONLY)

  file(MAKE_DIRECTORY "${contents}/Resources")
  if(B_RESOURCES)
    get_filename_component(resources ${B_RESOURCES} ABSOLUTE)
    file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS "${resources}/*")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${B_TARGET}.resources.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${resources}" "${contents}/Resources"
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${resource_files}
      COMMENT "Copying the resources of ${B_NAME}.saver"
      VERBATIM)
    add_custom_target(${B_TARGET}_resources DEPENDS ${stamp})
    add_dependencies(${B_TARGET} ${B_TARGET}_resources)
  endif()
endfunction()

# The bundle's own shared libraries, in its Contents/Frameworks.
function(_orvellum_bundle_frameworks target contents)
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../Frameworks")
  foreach(lib IN LISTS ARGN)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(aliased ${lib} ALIASED_TARGET)
    if(aliased)
      set(lib ${aliased})
    endif()
    get_target_property(type ${lib} TYPE)
    get_target_property(hosted ${lib} ORVELLUM_HOST_PROVIDED)
    if(type STREQUAL "SHARED_LIBRARY" AND NOT hosted)
      orvellum_dist_copy(${target} ${lib} "${contents}/Frameworks" "$ORIGIN")
    endif()
  endforeach()
endfunction()
