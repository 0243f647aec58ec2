# cmake -DFILE=<built file> -DCOPY=<path of the copy> -DRUNPATH=<runpath> -P OrvellumCopyElf.cmake
# Copies a shared library or module with its RUNPATH replaced, for a tree that can move.
# READ_ELF and RPATH_SET are the ELF reader and editor that CMake's own install step uses; the
# editor writes in place, so the new RUNPATH must be no longer than the build's, which an
# $ORIGIN-relative one is. A file without a RUNPATH needs none and keeps it so.
foreach(required FILE COPY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "OrvellumCopyElf: ${required} is missing")
  endif()
endforeach()
get_filename_component(folder "${COPY}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
# Written beside and renamed over the old copy, so that a program that has it open keeps its file.
set(partial "${COPY}.partial")
file(COPY_FILE "${FILE}" "${partial}")
file(READ_ELF "${partial}" RUNPATH runpath RPATH rpath CAPTURE_ERROR error)
if(error)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "OrvellumCopyElf: ${FILE}: ${error}")
endif()
if(runpath OR rpath)
  if(RUNPATH)
    file(RPATH_SET FILE "${partial}" NEW_RPATH "${RUNPATH}")
  else()
    file(RPATH_REMOVE FILE "${partial}")
  endif()
endif()
file(RENAME "${partial}" "${COPY}")
