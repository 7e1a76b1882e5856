# Printed reports of the least-squares engine (print controls, summary of initial conditions,
# iteration reports, final results report, percentage points).  Included by leastsq/CMakeLists.txt.
find_package(BLAS REQUIRED)
add_library(leastsq_reports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/report_iter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_final.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ppf.cpp)
target_include_directories(leastsq_reports PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(leastsq_reports PRIVATE -fno-exceptions)
target_link_libraries(leastsq_reports PUBLIC records ${BLAS_LIBRARIES})
if(TARGET leastsq)
  target_link_libraries(leastsq PUBLIC leastsq_reports)
endif()

add_executable(leastsq_report_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/report_iter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/report_final_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/report_ppf_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/report_nlswc_test.cpp)
target_link_libraries(leastsq_report_tests PRIVATE leastsq leastsq_reports GTest::gtest_main)
gtest_discover_tests(leastsq_report_tests)
target_compile_definitions(leastsq_report_tests PRIVATE LEASTSQ_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}/tests")
