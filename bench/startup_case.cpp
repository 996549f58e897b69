/*
 * Times how long the main window takes to become visible and exposed, measured from a spawn
 * instant passed in by the caller, and reports that time with the process's memory at that moment.
 */
#include "bench_cases.h"
#include "bench_robot.h"
#include "figures.h"
#include "process_memory.h"
#include "robot/controls.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace chenglan::bench {

namespace {

std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // spawnedAtNs must come from the same CLOCK_MONOTONIC; for example, 2 s and 500 ns gives
    // 2000000500.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int RunStartupCase(std::int64_t spawnedAtNs)
{
    // No simulator: nothing is fetched until the user acts.
    BenchRobot bench;
    QWidget* window = bench.Gui().FindWindow(controls::kMainWindow);
    bool shown = bench.WaitUntil(
        [&] {
            return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
                   window->windowHandle()->isExposed();
        },
        std::chrono::seconds(30));
    // The first paint goes with the events already queued.
    QCoreApplication::processEvents();
    std::int64_t shownAt = MonotonicNs();
    // Memory is sampled before the shown check, so that the sample is taken as soon after the
    // paint as possible.
    MemorySample memory = SampleMemory();
    if (!shown) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }
    // A difference of 1234000000 ns reports 1234 ms.
    Report("startup_ms", static_cast<double>(shownAt - spawnedAtNs) / 1e6);
    Report("startup_rss_kb", static_cast<double>(memory.rssKb));
    Report("startup_heap_bytes", static_cast<double>(memory.heapInUseBytes));
    return 0;
}

} // namespace chenglan::bench
