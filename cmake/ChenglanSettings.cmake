# One INTERFACE target with the compile settings that every target of ours links.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_library(chenglan_settings INTERFACE)
target_compile_features(chenglan_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(chenglan_settings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports overlaps that cannot happen in inlined std::string concatenation at -O3
# (GCC bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(chenglan_settings INTERFACE -Wno-restrict)
endif()
target_include_directories(chenglan_settings INTERFACE "${PROJECT_SOURCE_DIR}/src")

if(CHENGLAN_SANITIZE)
    string(REPLACE ";" "," sanitizers "${CHENGLAN_SANITIZE}")
    target_compile_options(chenglan_settings INTERFACE
        -fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(chenglan_settings INTERFACE -fsanitize=${sanitizers})
endif()

# The fuzz build instruments our libraries for libFuzzer's coverage and checks them with
# AddressSanitizer and UndefinedBehaviorSanitizer; fuzz/ links the fuzzer's main into its targets.
if(CHENGLAN_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CHENGLAN_BUILD_FUZZ needs clang (CXX=clang++)")
    endif()
    target_compile_options(chenglan_settings INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(chenglan_settings INTERFACE -fsanitize=address,undefined)
endif()
