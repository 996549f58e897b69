#include "process_memory.h"

#include <fstream>
#include <malloc.h>
#include <string>

namespace chenglan::bench {

namespace {

long StatusKb(const std::string& status, const std::string& key)
{
    std::size_t at = status.find(key + ":");
    if (at == std::string::npos) {
        return 0;
    }
    return std::stol(status.substr(at + key.size() + 1));
}

} // namespace

MemorySample SampleMemory()
{
    std::ifstream file("/proc/self/status");
    std::string status((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MemorySample sample;
    sample.rssKb = StatusKb(status, "VmRSS");
    sample.peakRssKb = StatusKb(status, "VmHWM");
    struct mallinfo2 info = mallinfo2();
    sample.heapInUseBytes = info.uordblks + info.hblkhd;
    return sample;
}

bool ResetPeakMemory()
{
    std::ofstream file("/proc/self/clear_refs");
    file << "5";
    file.flush();
    return static_cast<bool>(file);
}

} // namespace chenglan::bench
