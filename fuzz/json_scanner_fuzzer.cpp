// The JSON scanner against nlohmann's parser on any bytes: both call the same texts JSON and
// report the same events for them. One point differs on purpose: a number too large for a
// double is an infinity to the scanner and a refusal to nlohmann; ByNlohmann reads it as the
// stand-in that the log writes for an infinity (tests/support/json_readings.h).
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
