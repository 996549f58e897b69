// chenglan-bench: prints the robot's figures for the session start, sending, the long poll,
// the documents and the start-up, each case in a process of its own against chenglan-sim on
// 127.0.0.1. Usage: chenglan-bench            all cases and the report
//                   chenglan-bench CASE [N]   one case's raw figures (startup, session N,
//                                             send N, poll N, documents)

#include "bench_cases.h"
#include "figures.h"
#include "process_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace chenglan::bench {

namespace {

// Start-up runs five times and is reported as the median; the other constants are the N each case
// is started with, as in "session 5000".
constexpr int kStartupRuns = 5;
constexpr int kSessionSmall = 5000;
constexpr int kSessionLarge = 20000;
constexpr int kSendRows = 1000;
constexpr int kPollCycles = 10000;

using Figures = std::map<std::string, double>;

// Nanoseconds on CLOCK_MONOTONIC, the clock the start-up case is told its spawn time in, so both
// processes subtract on the same clock; 2 s and 5 ns give 2000000005.
std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs this program with the arguments and gives the figures it printed; empty on failure.
Figures RunCase(std::vector<std::string> arguments, bool passSpawnTime = false)
{
    // With close-on-exec, the child keeps only the copy made onto its stdout, which dup2 creates
    // without the flag. Once the driver closes its write end, the read loop ends when the child's
    // stdout closes.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout goes to the pipe; the child's stderr stays the driver's, so a case's own failure
    // messages show directly.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // The exec runs in the spawned copy of this process, so /proc/self/exe names this same
    // program.
    std::string self = "/proc/self/exe";
    // The arguments follow a fixed argv[0]. For the start-up case the spawn time is appended last,
    // so "startup 123456789" reaches main as argv[2].
    std::vector<std::string> words{"chenglan-bench"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The time is taken just before the spawn, so the child's start-up figure includes the cost of
    // spawning and exec.
    std::int64_t spawnedAt = MonotonicNs();
    if (passSpawnTime) {
        words.push_back(std::to_string(spawnedAt));
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        // Each word stays alive in words until posix_spawn has returned.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    // The whole output is read before waitpid, because a child that fills the pipe buffer would
    // block forever while the driver waited for it.
    if (failed == 0) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(pipeFds[0]);
    int status = 0;
    // A spawn failure, death by a signal or a non-zero exit all give an empty map, which RunAll
    // counts as an incomplete run. The short-circuit keeps waitpid from being called with pid -1.
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        // Every caller in this file passes at least one word, so arguments[0] exists.
        std::fprintf(stderr, "chenglan-bench: the case %s failed\n", arguments[0].c_str());
        return {};
    }
    return ReadFigures(output);
}

// A missing name reads as 0, so a failed case still lets the whole report print.
double Get(const Figures& figures, const std::string& name)
{
    auto found = figures.find(name);
    return found == figures.end() ? 0.0 : found->second;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Converts the kilobytes read from /proc into megabytes; 51200 kB gives 50.0.
double Mb(double kb)
{
    return kb / 1024.0;
}

int RunAll()
{
    // The processor count and the first-touch cost come first, since both shape how the figures
    // below compare from one machine to another.
    std::printf("chenglan benchmark: Release build, QT_QPA_PLATFORM=offscreen, the robot in this\n"
                "program's case processes, chenglan-sim in a process of its own on 127.0.0.1.\n"
                "This machine: %ld processors; the first touch of a page of fresh memory costs "
                "%.2f us.\n\n",
                sysconf(_SC_NPROCESSORS_ONLN), FirstTouchMicrosecondsPerPage());
    // Flushed so the header shows before the cases, which may take minutes, begin.
    std::fflush(stdout);

    // 5. Start-up first: nothing else has warmed anything for it but the file cache.
    std::vector<double> startupMs;
    // Only the last start-up run's figures are kept; they supply the memory line of section 5 and
    // the completeness check.
    Figures startup;
    for (int run = 0; run < kStartupRuns; ++run) {
        startup = RunCase({"startup"}, true);
        startupMs.push_back(Get(startup, "startup_ms"));
    }
    // After sorting, with five runs, element 2 is the median, front the fastest and back the
    // slowest.
    std::sort(startupMs.begin(), startupMs.end());

    Figures small = RunCase({"session", std::to_string(kSessionSmall)});
    Figures large = RunCase({"session", std::to_string(kSessionLarge)});
    Figures send = RunCase({"send", std::to_string(kSendRows)});
    Figures poll = RunCase({"poll", std::to_string(kPollCycles)});
    Figures documents = RunCase({"documents"});

    std::printf("1. Session start: from the login page's answer to the last row shown\n"
                "   (rows in the list, 1.txt written, the button reading 注销)\n");
    // Walks both session sizes with a pointer to each result; the prefix, for example
    // "session_5000_", selects that case's figure names.
    for (const auto& [members, figures] :
         {std::pair{kSessionSmall, &small}, {kSessionLarge, &large}}) {
        std::string p = "session_" + std::to_string(members) + "_";
        double after = Get(*figures, p + "after_answer_ms");
        double floor = Get(*figures, p + "floor_ms");
        double warmFloor = Get(*figures, p + "floor_warm_ms");
        // Met only when the floor is positive and the time after the answer is at most 1.5 times
        // it; a floor of 200 ms and 290 ms after gives 1.45, met.
        std::printf(
            "   %6d members: %8.1f ms (%.1f ms of it after the contact answer was sent), "
            "%d rows, 1.txt %.1f MB\n"
            "                   after the answer against the floor (the same answer over "
            "one kept-alive\n"
            "                   connection, parsed by nlohmann::json::parse, in memory not "
            "touched before,\n"
            "                   as the robot's: %.1f ms): %.2f times (target at most 1.5: %s)\n"
            "                   against the same floor in memory of the round before "
            "(%.1f ms): %.2f times\n"
            "                   peak memory %.1f MB (VmHWM%s), heap in use then %.1f MB, "
            "longest UI-thread stall %.1f ms\n"
            "                   certificate files read for the trust store in the whole "
            "process: %.0f\n",
            members, Get(*figures, p + "ms"), after, static_cast<int>(Get(*figures, p + "rows")),
            Get(*figures, p + "file_bytes") / 1048576.0, floor, after / floor,
            Verdict(floor > 0 && after <= 1.5 * floor), warmFloor, after / warmFloor,
            Mb(Get(*figures, p + "peak_rss_kb")),
            Get(*figures, p + "peak_is_session") != 0 ? " from the login on"
                                                      : " of the whole process",
            Get(*figures, p + "heap_bytes") / 1048576.0, Get(*figures, p + "ui_stall_ms"),
            Get(*figures, p + "trust_store_file_reads"));
    }
    // The large case has four times the members, so a target of 4.5 allows only a little worse
    // than linear growth; 800 ms over 200 ms gives 4.00, met.
    double growth = Get(large, "session_20000_ms") / Get(small, "session_5000_ms");
    std::printf("   20,000 / 5,000 members: %.2f times (target at most 4.5: %s)\n\n", growth,
                Verdict(growth <= 4.5));

    double rows = Get(send, "send_rows");
    double robotMs = Get(send, "send_robot_ms");
    double bareMs = Get(send, "send_bare_ms");
    // This is the best robot time over the best bare time; the per-round median beside it comes
    // from the case itself.
    double ratio = robotMs / bareMs;
    double roundRatio = Get(send, "send_round_ratio_median");
    std::printf(
        "2. Sending one text to %.0f ticked rows, press of 发送 to the last 状态 cell\n"
        "   robot:                   %8.1f ms, %.3f ms per message (%.0f sent)\n"
        "   bare kept-alive libcurl: %8.1f ms, %.3f ms per message (%.0f sent; the robot's\n"
        "                            request head and bodies, made beforehand)\n"
        "   robot / bare: %.2f times, best of each (target at most 1.3: %s); the pair of each\n"
        "   round: median %.2f times (%.2f to %.2f)\n"
        "   to find the cost: HttpRequest alone in a loop %.3f ms per message, the worker's\n"
        "   WebSendMessage alone in a loop %.3f ms per message; the simulator answered the\n"
        "   robot's last message %.1f ms after the press (each the best of %.0f rounds)\n\n",
        rows, robotMs, robotMs / rows, Get(send, "send_robot_sent"), bareMs, bareMs / rows,
        Get(send, "send_bare_sent"), ratio, Verdict(ratio <= 1.3), roundRatio,
        Get(send, "send_round_ratio_min"), Get(send, "send_round_ratio_max"),
        Get(send, "send_web_layer_ms") / rows, Get(send, "send_flow_ms") / rows,
        Get(send, "send_last_answer_ms"), Get(send, "send_rounds"));

    // These are the samples taken right after the log was emptied at cycle 1,000 and at the last
    // multiple of 1,000 the case reached.
    double early = Get(poll, "poll_early_rss_kb");
    double late = Get(poll, "poll_late_rss_kb");
    double earlyHeap = Get(poll, "poll_early_heap_bytes");
    double lateHeap = Get(poll, "poll_late_heap_bytes");
    // Met only when VmRSS grew by at most 1024 kB and the heap by at most 1 MiB.
    std::printf("3. Long poll: %.0f cycles, each synccheck answered at once with news and each\n"
                "   webwxsync with one text message\n"
                "   %.0f cycles per second (%.0f from cycle 1,000 on)\n"
                "   memory at cycle 1,000:  VmRSS %.2f MB, heap in use %.2f MB\n"
                "   memory at cycle 10,000: VmRSS %.2f MB, heap in use %.2f MB\n"
                "   growth: VmRSS %+.2f MB, heap %+.2f MB (target at most 1 MB: %s)\n"
                "   (the log, emptied with its button every 1,000 cycles before the samples, "
                "held %.0f bytes a line)\n\n",
                Get(poll, "poll_cycles"), Get(poll, "poll_cycles_per_s"),
                Get(poll, "poll_steady_cycles_per_s"), Mb(early), earlyHeap / 1048576.0, Mb(late),
                lateHeap / 1048576.0, Mb(late - early), (lateHeap - earlyHeap) / 1048576.0,
                Verdict(late - early <= 1024 && lateHeap - earlyHeap <= 1048576),
                Get(poll, "poll_log_bytes_per_line"));

    double readMs = Get(documents, "doc_read_ms");
    double nlohmannMs = Get(documents, "doc_nlohmann_parse_ms");
    // Met only when nlohmann's time is positive and the robot's read takes no longer than it.
    std::printf("4. Documents: a %.1f MB webwxgetcontact answer (UTF-8) with %.0f rows\n"
                "   read from its UTF-8 as the session start reads it: %.1f ms, %.1f MB/s\n"
                "   nlohmann::json::parse of the same answer: %.1f ms, %.1f MB/s\n"
                "   read / nlohmann parse: %.2f times (target at most 1.0: %s)\n"
                "   for comparison, from the system's text (GB18030): the whole parse %.1f MB/s; "
                "each\n"
                "   member copied out of it first: %.1f MB/s\n"
                "   Utf8ToGbk alone: %.1f MB/s\n\n",
                Get(documents, "doc_answer_bytes") / 1048576.0, Get(documents, "doc_rows"), readMs,
                Get(documents, "doc_read_mb_s"), nlohmannMs,
                Get(documents, "doc_nlohmann_parse_mb_s"), readMs / nlohmannMs,
                Verdict(nlohmannMs > 0 && readMs <= nlohmannMs), Get(documents, "doc_parse_mb_s"),
                Get(documents, "doc_read_copying_mb_s"), Get(documents, "doc_convert_mb_s"));

    // Index size/2 of the sorted runs is the median.
    std::printf("5. Start-up: from the process's spawn to the main window shown (Robot and\n"
                "   LoadStartWindow in a fresh bench process, no simulator), median of %d\n"
                "   %.1f ms (fastest %.1f, slowest %.1f); memory then: VmRSS %.1f MB, heap in use "
                "%.1f MB\n\n",
                kStartupRuns, startupMs[startupMs.size() / 2], startupMs.front(), startupMs.back(),
                Mb(Get(startup, "startup_rss_kb")), Get(startup, "startup_heap_bytes") / 1048576.0);

    // Summed over the four cases that run a simulator; the documents and start-up cases report
    // none, which Get reads as 0.
    double problems = Get(small, "session_5000_sim_problems") +
                      Get(large, "session_20000_sim_problems") + Get(send, "send_sim_problems") +
                      Get(poll, "poll_sim_problems");
    std::printf("Requests the simulator found fault with: %.0f\n", problems);
    // The report prints either way; the exit code is 0 only when every case returned at least one
    // figure.
    bool complete = !small.empty() && !large.empty() && !send.empty() && !poll.empty() &&
                    !documents.empty() && !startup.empty();
    return complete ? 0 : 1;
}

} // namespace

} // namespace chenglan::bench

int main(int argc, char** argv)
{
    using namespace chenglan::bench;
    // Set before any Qt object exists; because setenv changes environ, every spawned case inherits
    // it.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc < 2) {
        return RunAll();
    }
    std::string name = argv[1];
    // This is 0 when the number is absent or not numeric, which the checks below turn into the
    // usage message for session, send and poll.
    long number = argc > 2 ? std::atol(argv[2]) : 0;
    if (name == "startup") {
        // The start-up case takes argv[2] as its spawn time in nanoseconds from RunCase, and 0
        // when it is started by hand.
        return RunStartupCase(argc > 2 ? std::atoll(argv[2]) : 0);
    }
    if (name == "session" && number > 0) {
        return RunSessionStartCase(static_cast<int>(number));
    }
    if (name == "send" && number > 0) {
        return RunSendCase(static_cast<int>(number));
    }
    if (name == "poll" && number > 0) {
        return RunLongPollCase(static_cast<int>(number));
    }
    if (name == "documents") {
        return RunDocumentsCase();
    }
    std::fprintf(stderr, "usage: chenglan-bench [startup | session N | send N | poll N | "
                         "documents]\n");
    // Exit code 2 marks a usage error, apart from a case's own failure code.
    return 2;
}
