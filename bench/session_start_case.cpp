#include "bare_curl.h"
#include "bench_cases.h"
#include "bench_robot.h"
#include "figures.h"
#include "platform/files/files.h"
#include "platform/inet/trust_store.h"
#include "process_memory.h"
#include "robot/controls.h"
#include "robot/core/session_state.h"
#include "robot/protocol/service_urls.h"
#include "sim_process.h"
#include "text/time_helpers.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <curl/curl.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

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

constexpr int kFloorRounds = 3;
// glibc's mmap and trim thresholds in a process that has not yet freed a large block.
constexpr int kDefaultMallocThreshold = 128 * 1024;

std::int64_t NowNs()
{
    return BenchClock::now().time_since_epoch().count();
}

BenchClock::time_point FromNs(std::int64_t ns)
{
    return BenchClock::time_point(BenchClock::duration(ns));
}

struct ContactFloor
{
    double freshMs = 0; // memory handed back to the system before each round
    double warmMs = 0;  // the pages of the round before reused
};

// The floor of the part after the contact answer: the same answer received over one kept-alive
// libcurl connection and parsed by nlohmann::json::parse, timed the same way as the robot (from
// the simulator's line for the answer to the parse's end). The first request opens the
// connection. The robot starts its session once, in memory it has never touched, and on some
// machines every first touch of a page costs more than its use; so the rounds that count hand
// every free page back to the system first and fix the allocator's thresholds at their starting
// values, as a fresh process has them. The best of such rounds is the floor; the best of rounds
// that reuse the pages of the round before is shown beside it.
ContactFloor ContactFloorMs(const SessionFields& session, std::atomic<std::int64_t>& contactsAt)
{
    BareCurl curl;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_COOKIE, session.Cookies.c_str());
    auto round = [&](bool fresh) -> double {
        std::string answer;
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
        const std::string url = urls::GetContact(session, UnixTimestampText());
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        if (fresh) {
            malloc_trim(0);
        }
        contactsAt = 0;
        if (curl_easy_perform(handle) != CURLE_OK) {
            return 0;
        }
        nlohmann::json parsed = nlohmann::json::parse(answer);
        const auto parsedAt = BenchClock::now();
        if (parsed["MemberList"].size() == 0) {
            return 0;
        }
        // The simulator's line comes on the reader thread.
        for (int wait = 0; wait < 1000 && contactsAt == 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return contactsAt != 0 ? MillisecondsBetween(FromNs(contactsAt), parsedAt) : 0;
    };
    auto best = [&round](bool fresh) {
        double bestMs = 1e300;
        for (int i = 0; i < kFloorRounds; ++i) {
            const double ms = round(fresh);
            if (ms <= 0) {
                return 0.0;
            }
            bestMs = std::min(bestMs, ms);
        }
        return bestMs;
    };
    mallopt(M_MMAP_THRESHOLD, kDefaultMallocThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultMallocThreshold);
    if (round(false) <= 0) {
        return {};
    }
    ContactFloor floor;
    floor.freshMs = best(true);
    floor.warmMs = best(false);
    return floor;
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
    auto since = [&](std::int64_t ns) { return MillisecondsBetween(FromNs(ns), end); };
    std::error_code error;
    auto fileBytes = std::filesystem::file_size(file, error);

    std::string prefix = "session_" + std::to_string(members) + "_";
    Report(prefix + "ms", since(loginPageAt));
    Report(prefix + "after_answer_ms", since(contactsAt));
    Report(prefix + "trust_store_file_reads", TrustStoreFileReads());
    const ContactFloor floor = ContactFloorMs(bench.robot().Session().Snapshot(), contactsAt);
    Report(prefix + "floor_ms", floor.freshMs);
    Report(prefix + "floor_warm_ms", floor.warmMs);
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
