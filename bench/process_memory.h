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

// What the first touch of a page of fresh memory costs this machine, in microseconds (the best
// of a few rounds over 64 MiB); 0 when no memory could be mapped. Virtual machines differ widely
// here, and a task that runs once, in memory it has never touched, pays it for every page.
double FirstTouchMicrosecondsPerPage();

// Starts the peak (VmHWM) afresh from the current resident set; false when the kernel refuses.
bool ResetPeakMemory();

} // namespace chenglan::bench
