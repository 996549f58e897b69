# chenglan_add_test(NAME SOURCES file... LIBS target...)
# One GoogleTest program; every test in it becomes a named CTest case.
function(chenglan_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE chenglan_settings GTest::gtest GTest::gtest_main ${ARG_LIBS})
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CHENGLAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
