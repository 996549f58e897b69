#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property that a fuzz target checks: a broken one stops the run as a crash, so libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace chenglan::fuzz {

// The fuzzer's bytes as a text.
inline std::string_view AsText(const unsigned char* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace chenglan::fuzz
