# orvellum_add_gtest(TARGET [DISPLAY] [TIMEOUT seconds] [ROOT_CASES Suite.Case ...] SOURCES ... LIBS ...)
#   Each case of the binary is a CTest entry of its own ("TARGET.Suite.Case"), run in a process
#   of its own with HOME and the XDG folders in a temporary folder (tests/run-isolated).
#   DISPLAY: each case runs under an Xvfb of its own (label "display").
#   ROOT_CASES: the cases that need root itself (label "root"), such as those that act as
#            another user; without root they skip themselves, saying why, and ctest lists them
#            as skipped. Cases that need root only over mounts or network namespaces of their own
#            are not among them: without root they run in a user namespace.
#   TIMEOUT: seconds per case (600 unless given).
# tests/run-suite runs them all; in CI it fails on a skipped case.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
include(GoogleTest)

set(ORVELLUM_TEST_WRAPPER ${CMAKE_SOURCE_DIR}/tests/run-isolated)

function(orvellum_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS;ROOT_CASES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ORVELLUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVELLUM_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ORVELLUM_DIST_DIR="${ORVELLUM_DIST_DIR}")
  set(mode plain)
  set(labels "")
  if(T_DISPLAY)
    set(mode display)
    list(APPEND labels display)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # The wrapper runs every case; listing the cases needs neither a display nor root.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ORVELLUM_TEST_WRAPPER};${mode}")
  gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_LIST ${name}_CASES DISCOVERY_TIMEOUT 120)
  # The discovery's own properties cannot carry a list (the labels), so the cases get theirs
  # from a file that ctest reads after the discovered list.
  set(properties " TIMEOUT ${T_TIMEOUT}")
  if(labels)
    string(APPEND properties " LABELS [==[${labels}]==]")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  set(text "if(${name}_CASES)\n  set_tests_properties(\${${name}_CASES} PROPERTIES${properties})\n")
  set(root_labels ${labels} root)
  foreach(case IN LISTS T_ROOT_CASES)
    # A root case that was renamed away stops ctest here, before it could go unlabelled.
    string(APPEND text "  list(FIND ${name}_CASES [==[${name}.${case}]==] at)\n  if(at EQUAL -1)\n"
                       "    message(FATAL_ERROR [==[no case ${name}.${case} to label root]==])\n  endif()\n"
                       "  set_tests_properties([==[${name}.${case}]==] PROPERTIES LABELS [==[${root_labels}]==])\n")
  endforeach()
  string(APPEND text "endif()\n")
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
