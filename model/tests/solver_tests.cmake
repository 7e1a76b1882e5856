# Tests of the transport solver (included by model/CMakeLists.txt).  They need the record layer
# (the output routines write through it).
if(NOT TARGET records)
  return()
endif()
add_executable(test_solver
  ${CMAKE_CURRENT_LIST_DIR}/solver_numerics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_changes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_reference_test.cpp
)
target_link_libraries(test_solver PRIVATE kavo_model GTest::gtest_main)
target_include_directories(test_solver PRIVATE ${CMAKE_SOURCE_DIR})
gtest_discover_tests(test_solver WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# The bit patterns of solver_reference_test.cpp are those of the independent transcription of
# the scheme in solver_reference.py.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME solver_reference_tables
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/solver_reference.py --check
                   ${CMAKE_CURRENT_LIST_DIR}/solver_reference_test.cpp)
endif()
