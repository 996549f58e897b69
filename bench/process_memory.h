#pragma once

#include <cstddef>

namespace chenglan::bench {

// The memory of this process: resident set and its peak from /proc/self/status, and the bytes
// malloc has handed out and not got back (all arenas, mmapped blocks included).
struct MemorySample
{
    long rssKb = 0;
    long peakRssKb = 0;
    std::size_t heapInUseBytes = 0;
};

MemorySample SampleMemory();

// Starts the peak (VmHWM) afresh from the current resident set; false when the kernel refuses.
bool ResetPeakMemory();

} // namespace chenglan::bench
