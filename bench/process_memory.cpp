/*
 * Measures this process's memory. SampleMemory reads VmRSS and VmHWM from /proc/self/status and
 * the heap in use from mallinfo2. FirstTouchMicrosecondsPerPage times writes to freshly mapped
 * pages, and ResetPeakMemory restarts VmHWM through clear_refs.
 */
#include "process_memory.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace chenglan::bench {

namespace {

long StatusKb(const std::string& status, const std::string& key)
{
    // stol skips the spaces and stops at " kB", so "VmRSS:    51200 kB" gives 51200; a missing key
    // gives 0.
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
    // uordblks counts the bytes in use in the arenas and hblkhd those in mmapped blocks.
    sample.heapInUseBytes = info.uordblks + info.hblkhd;
    return sample;
}

double FirstTouchMicrosecondsPerPage()
{
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    const auto pageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    double best = 0;
    // Each round maps anew, so every page it touches is fresh; the cheapest round is kept.
    for (int round = 0; round < 3; ++round) {
        void* mapped =
            mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return 0;
        }
        // volatile keeps the stores from being optimised away; one byte is written per page.
        auto* bytes = static_cast<volatile unsigned char*>(mapped);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < kBytes; at += pageBytes) {
            bytes[at] = 1;
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        munmap(mapped, kBytes);
        // 64 MiB over 4 KiB pages gives 16384 pages.
        const double perPage = took.count() / static_cast<double>(kBytes / pageBytes);
        best = round == 0 ? perPage : std::min(best, perPage);
    }
    return best;
}

bool ResetPeakMemory()
{
    std::ofstream file("/proc/self/clear_refs");
    // Writing 5 to clear_refs makes the Linux kernel reset the peak resident set; a refused write
    // leaves the stream failed, and false is returned.
    file << "5";
    file.flush();
    return static_cast<bool>(file);
}

} // namespace chenglan::bench
