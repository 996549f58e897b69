// The JSON scanner against nlohmann's parser on any bytes: both call the same texts JSON and
// report the same events for them.
#include "fuzz/fuzz_check.h"
#include "tests/support/json_readings.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // Within this size no text can nest deeper than the scanner allows.
    constexpr std::size_t kMaxSize = 4096;
    if (size > kMaxSize) {
        return 0;
    }
    const std::string text(chenglan::fuzz::AsText(data, size));
    const chenglan::Reading ours = chenglan::ByScanner(text);
    const chenglan::Reading theirs = chenglan::ByNlohmann(text);
    FUZZ_CHECK(ours.accepted == theirs.accepted);
    FUZZ_CHECK(!ours.accepted || ours.events == theirs.events);
    return 0;
}
