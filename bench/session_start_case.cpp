#include "bench_cases.h"
#include "bench_robot.h"
#include "figures.h"
#include "platform/files/files.h"
#include "process_memory.h"
#include "robot/controls.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace chenglan::bench {

namespace {

// The longest stretch in which the UI thread could not run a 1 ms timer.
class UiStallMeter
{
public:
    UiStallMeter()
    {
        m_last = BenchClock::now();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto now = BenchClock::now();
            m_longest = std::max(m_longest, MillisecondsBetween(m_last, now));
            m_last = now;
        });
        m_timer.start(1);
    }
    double LongestMs() const { return m_longest; }

private:
    QTimer m_timer;
    BenchClock::time_point m_last;
    double m_longest = 0;
};

std::int64_t NowNs()
{
    return BenchClock::now().time_since_epoch().count();
}

} // namespace

int RunSessionStartCase(int members)
{
    nlohmann::json scenario{{"contact_count", members}, {"group_count", 0}, {"poll_hold_ms", 500}};
    std::atomic<std::int64_t> loginPageAt{0};
    std::atomic<std::int64_t> contactsAt{0};
    SimProcess sim(scenario.dump(), [&](const std::string& line) {
        if (line.find("/webwxnewloginpage") != std::string::npos) {
            loginPageAt = NowNs();
        } else if (line.find("/webwxgetcontact") != std::string::npos) {
            contactsAt = NowNs();
        }
    });
    BenchRobot bench;
    std::string file = GetRunDirectory() + "/1.txt";
    std::filesystem::remove(file);
    bool peakReset = ResetPeakMemory();

    UiStallMeter stalls;
    bench.Click(controls::kLoginButton);
    bool shown = bench.WaitUntil([&] { return bench.LoggedIn(); }, std::chrono::seconds(120));
    // The rows' first paint goes with the events already queued.
    QCoreApplication::processEvents();
    auto end = BenchClock::now();
    MemorySample memory = SampleMemory();
    if (!shown || loginPageAt == 0) {
        std::fprintf(stderr, "session start with %d members did not finish\n", members);
        return 1;
    }
    auto since = [&](std::int64_t ns) {
        return MillisecondsBetween(BenchClock::time_point(BenchClock::duration(ns)), end);
    };
    std::error_code error;
    auto fileBytes = std::filesystem::file_size(file, error);

    std::string prefix = "session_" + std::to_string(members) + "_";
    Report(prefix + "ms", since(loginPageAt));
    Report(prefix + "after_answer_ms", since(contactsAt));
    Report(prefix + "rows", bench.RowCount());
    Report(prefix + "file_bytes", error ? 0.0 : static_cast<double>(fileBytes));
    Report(prefix + "peak_rss_kb", static_cast<double>(memory.peakRssKb));
    Report(prefix + "peak_is_session", peakReset ? 1 : 0);
    Report(prefix + "rss_kb", static_cast<double>(memory.rssKb));
    Report(prefix + "heap_bytes", static_cast<double>(memory.heapInUseBytes));
    Report(prefix + "ui_stall_ms", stalls.LongestMs());
    Report(prefix + "sim_problems", sim.Problems());
    return 0;
}

} // namespace chenglan::bench
