# orvellum_add_gtest(TARGET [DISPLAY] [ROOT] SOURCES ... LIBS ...)
#   DISPLAY: runs under its own Xvfb with HOME and the XDG folders in a temporary folder.
#   ROOT:    marks tests that create namespaces; they skip themselves when not root.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

set(ORVELLUM_TEST_WRAPPER ${CMAKE_SOURCE_DIR}/tests/run-isolated)

function(orvellum_add_gtest name)
  cmake_parse_arguments(T "DISPLAY;ROOT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ORVELLUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVELLUM_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ORVELLUM_DIST_DIR="${ORVELLUM_DIST_DIR}")
  set(mode plain)
  if(T_DISPLAY)
    set(mode display)
  endif()
  add_test(NAME ${name} COMMAND ${ORVELLUM_TEST_WRAPPER} ${mode} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
