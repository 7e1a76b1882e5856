# Tests of the estimation stage (included by model/CMakeLists.txt).
if(NOT TARGET leastsq)
  return()
endif()
add_executable(test_estimation
  ${CMAKE_CURRENT_LIST_DIR}/estimation_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/estimation_fit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_support.cpp)
target_link_libraries(test_estimation PRIVATE kavo_model GTest::gtest GTest::gtest_main)
target_compile_definitions(test_estimation PRIVATE
  KAVO_BIN="$<TARGET_FILE:kavo>"
  KAVO_CASES="${CMAKE_CURRENT_LIST_DIR}/cases"
  KAVO_ESTIM_CASES="${CMAKE_CURRENT_LIST_DIR}/estim_cases"
  KAVO_EXAMPLE="${CMAKE_CURRENT_LIST_DIR}/../../examples/tracer")
add_dependencies(test_estimation kavo)
gtest_discover_tests(test_estimation DISCOVERY_TIMEOUT 30)

# Fuzzed data file and NLSQFIT input file of a whole run.
kavo_fuzz_target(estim SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/fuzz_estim.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/run_harness.cpp LIBS kavo_model)
