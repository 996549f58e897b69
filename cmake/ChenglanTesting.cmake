# chenglan_add_test(NAME SOURCES file... LIBS target... [LABELS label])
# One GoogleTest program; every test in it becomes a named CTest case.
# LABELS puts one label onto every case. The label "threads" marks programs that run more than
# one thread: ./test builds those (target chenglan_threaded_tests) and runs them under
# ThreadSanitizer too. The sanitizer stages build only the target chenglan_tests (every test
# program); a test that needs another program at run time adds it with add_dependencies.
add_custom_target(chenglan_tests)
add_custom_target(chenglan_threaded_tests)

function(chenglan_add_test name)
    cmake_parse_arguments(ARG "" "LABELS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE chenglan_settings GTest::gtest GTest::gtest_main ${ARG_LIBS})
    add_dependencies(chenglan_tests ${name})
    if(ARG_LABELS STREQUAL "threads")
        add_dependencies(chenglan_threaded_tests ${name})
    endif()
    # Test discovery flattens list values, so every property here holds one value only.
    set(properties
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "CHENGLAN_TEST_DATA=set:${PROJECT_SOURCE_DIR}/tests/data")
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
