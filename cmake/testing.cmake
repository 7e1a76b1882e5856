# Tests of the toolkit: GoogleTest, CTest and the labels that select tests.
#
# Labels
#   unit        needs no display (every test, GoogleTest or other, that names no label of its
#               own)
#   window      windows driven in-process; needs an X display (tools/with-display)
#   end-to-end  real programs started from outside: driven windows, the installed tree, the
#               Debian package
# A test gets the label given in its own LABELS property. Without one it gets the default of its
# directory: the variable KAVO_TEST_LABEL when that directory sets it, else "unit". So a new
# test in an existing folder is labelled without further lines; `ctest -L unit` runs without a
# display.
#
# Registering tests
#   kavo_add_gtest  every GoogleTest program: builds it, links the shared test support
#                   (testing/) and GoogleTest, and registers its tests with ctest
#   add_test        every other test (shell scripts, Python checks)
#
# With KAVO_TESTS=OFF neither GoogleTest nor CTest is used: the GTest:: names stand for empty
# interface libraries so the test rules still configure, and every target that links them is
# left out of the build (kavo_exclude_tests_without_gtest, called after all folders are read).

if(KAVO_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)

  # The label a test of the current directory gets when it names none.
  function(kavo_default_test_label out)
    if(DEFINED KAVO_TEST_LABEL)
      set(${out} ${KAVO_TEST_LABEL} PARENT_SCOPE)
    else()
      set(${out} unit PARENT_SCOPE)
    endif()
  endfunction()

  # At the end of the directory that added it, a test without LABELS gets the default label.
  function(kavo_label_if_unlabelled name)
    get_test_property(${name} LABELS labels)
    if(NOT labels)
      kavo_default_test_label(label)
      set_tests_properties(${name} PROPERTIES LABELS ${label})
    endif()
  endfunction()

  function(add_test)
    _add_test(${ARGV})
    if(ARGV0 STREQUAL "NAME")
      # The name is put in now: arguments of a deferred call are expanded when it runs.
      cmake_language(EVAL CODE "cmake_language(DEFER CALL kavo_label_if_unlabelled [[${ARGV1}]])")
    endif()
  endfunction()

  # kavo_add_gtest(NAME target SOURCES src...
  #                [LIBS lib...] [DEFINES def...] [DEPENDS target...] [OWN_MAIN]
  #                [AS_ONE_TEST test [ARGS arg...]] [PROPERTIES prop value...])
  # builds the GoogleTest program `target` from SOURCES, linked with LIBS, the test support
  # library and GoogleTest (with its main unless OWN_MAIN), compiled with the definitions
  # DEFINES and built after the targets DEPENDS (the programs it runs). Every test of the program
  # becomes a ctest test, found when ctest starts (all programs the same way and with the same
  # time to list their tests). AS_ONE_TEST instead runs the whole program, with ARGS, as the one
  # ctest test `test` (programs that set up a display first and end with 77 without one).
  # PROPERTIES are set on every test registered; without LABELS among them, the tests get the
  # default label of the directory.
  function(kavo_add_gtest)
    cmake_parse_arguments(T "OWN_MAIN" "NAME;AS_ONE_TEST"
                          "SOURCES;LIBS;DEFINES;DEPENDS;ARGS;PROPERTIES" ${ARGN})
    if(NOT T_NAME OR NOT T_SOURCES)
      message(FATAL_ERROR "kavo_add_gtest needs NAME and SOURCES")
    endif()
    if(T_UNPARSED_ARGUMENTS)
      message(FATAL_ERROR "kavo_add_gtest(${T_NAME}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    set(main GTest::gtest_main)
    if(T_OWN_MAIN)
      set(main)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest ${main})
    if(T_DEFINES)
      target_compile_definitions(${T_NAME} PRIVATE ${T_DEFINES})
    endif()
    if(T_DEPENDS)
      add_dependencies(${T_NAME} ${T_DEPENDS})
    endif()
    set(props ${T_PROPERTIES})
    if(NOT "LABELS" IN_LIST props)
      kavo_default_test_label(label)
      list(APPEND props LABELS ${label})
    endif()
    if(T_AS_ONE_TEST)
      _add_test(NAME ${T_AS_ONE_TEST} COMMAND ${T_NAME} ${T_ARGS})
      set_tests_properties(${T_AS_ONE_TEST} PROPERTIES ${props})
    else()
      if(T_ARGS)
        message(FATAL_ERROR "kavo_add_gtest(${T_NAME}): ARGS go with AS_ONE_TEST")
      endif()
      gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES ${props})
    endif()
  endfunction()
else()
  # No tests: the programs and libraries of the tree configure and build without GoogleTest.
  function(kavo_add_gtest)
  endfunction()
  foreach(lib gtest gtest_main gmock gmock_main)
    add_library(GTest::${lib} INTERFACE IMPORTED GLOBAL)
  endforeach()
endif()

# With KAVO_TESTS=OFF: every target of the tree that links a GTest:: library is excluded from
# the default build (a user build needs no GoogleTest).
function(kavo_exclude_tests_without_gtest)
  if(KAVO_TESTS)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(libs MATCHES "GTest::")
        set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      endif()
    endforeach()
  endwhile()
endfunction()
