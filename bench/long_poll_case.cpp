#include "bench_cases.h"
#include "bench_robot.h"
#include "figures.h"
#include "process_memory.h"
#include "robot/controls.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <nlohmann/json.hpp>

namespace chenglan::bench {

namespace {

constexpr int kEarlyCycle = 1000;

} // namespace

int RunLongPollCase(int cycles)
{
    std::mutex lock;
    std::atomic<int> syncs{0};
    BenchClock::time_point firstAt, earlyAt, lastAt;
    auto observe = [&](const std::string& line) {
        if (line.find("/webwxsync?") == std::string::npos) {
            return;
        }
        int n = ++syncs;
        std::lock_guard guard(lock);
        if (n == 1) {
            firstAt = BenchClock::now();
        } else if (n == kEarlyCycle) {
            earlyAt = BenchClock::now();
        } else if (n == cycles) {
            lastAt = BenchClock::now();
        }
    };
    std::unique_ptr<SimProcess> sim;
    {
        // Message n is due from the n-th synccheck on, so every synccheck has news at once and
        // every webwxsync hands out one text. Listed last-due first: the simulator then finds
        // the due one at the end of its list.
        nlohmann::json messages = nlohmann::json::array();
        for (int cycle = cycles + 100; cycle >= 1; --cycle) {
            messages.push_back({{"cycle", cycle},
                                {"from_member", cycle % 8},
                                {"content", "第" + std::to_string(cycle) + "条消息 long poll 🔁"}});
        }
        nlohmann::json scenario{{"contact_count", 6},
                                {"group_count", 2},
                                {"poll_hold_ms", 500},
                                {"messages", std::move(messages)}};
        sim = std::make_unique<SimProcess>(scenario.dump(), observe);
    }
    BenchRobot bench;
    if (!bench.LogIn(std::chrono::seconds(60))) {
        std::fprintf(stderr, "the long-poll case did not log in\n");
        return 1;
    }

    // The log keeps every received line, as it must (some hundreds of bytes each with Qt's
    // text layout), and its document keeps the capacity of its largest size. It is emptied
    // with its own button (按钮2) every kEarlyCycle cycles, as the user of a busy account
    // would, and the samples are taken right after that: they show what the loop keeps.
    MemorySample early;
    MemorySample late;
    std::size_t logBytes = 0;
    for (int cycle = kEarlyCycle; cycle <= cycles; cycle += kEarlyCycle) {
        if (!bench.WaitUntil([&] { return syncs.load() >= cycle; }, std::chrono::seconds(240))) {
            std::fprintf(stderr, "the long poll made %d of %d cycles\n", syncs.load(), cycle);
            return 1;
        }
        std::size_t withLog = SampleMemory().heapInUseBytes;
        bench.Click(controls::kClearButton);
        QCoreApplication::processEvents();
        // Freed pages go back first, so that VmRSS counts what is in use.
        malloc_trim(0);
        MemorySample memory = SampleMemory();
        logBytes = withLog > memory.heapInUseBytes ? withLog - memory.heapInUseBytes : 0;
        (cycle == kEarlyCycle ? early : late) = memory;
    }

    std::lock_guard guard(lock);
    Report("poll_cycles", cycles);
    Report("poll_cycles_per_s", (cycles - 1) / (MillisecondsBetween(firstAt, lastAt) / 1000.0));
    Report("poll_steady_cycles_per_s",
           (cycles - kEarlyCycle) / (MillisecondsBetween(earlyAt, lastAt) / 1000.0));
    Report("poll_early_rss_kb", static_cast<double>(early.rssKb));
    Report("poll_late_rss_kb", static_cast<double>(late.rssKb));
    Report("poll_early_heap_bytes", static_cast<double>(early.heapInUseBytes));
    Report("poll_late_heap_bytes", static_cast<double>(late.heapInUseBytes));
    Report("poll_log_bytes_per_line", static_cast<double>(logBytes) / kEarlyCycle);
    Report("poll_sim_problems", sim->Problems());
    return 0;
}

} // namespace chenglan::bench
