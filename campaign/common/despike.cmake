# Despiking core shared by spiko and spiko2 (no window toolkit).
add_library(campaign_despike STATIC despike.cpp despike_spline.cpp despike_plot.cpp despike_files.cpp)
target_include_directories(campaign_despike PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(campaign_despike PUBLIC campaign_numbers)

add_executable(test_despike tests/despike_test.cpp)
target_link_libraries(test_despike PRIVATE campaign_despike GTest::gtest_main)
target_compile_definitions(test_despike PRIVATE KAVO_TOOLS_DIR="${KAVO_TOOLS_DIR}")
gtest_discover_tests(test_despike DISCOVERY_MODE PRE_TEST)

kavo_fuzz_target(despike_reader SOURCES fuzz/fuzz_despike_reader.cpp LIBS campaign_despike)
