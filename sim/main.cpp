// chenglan-sim: the simulated service as a program, for the demo and for trying the robot by
// hand. Usage: chenglan-sim [scenario.json]. Prints the settings a robot needs, then one line
// per request, until SIGINT or SIGTERM. Lines on stdin steer it: scan, confirm, expire, end,
// say <text> (a message from the first contact).

#include "sim/scenario_file.h"
#include "sim/simulated_service.h"

#include <csignal>
#include <ctime>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

using chenglan::sim::RecordedRequest;
using chenglan::sim::SimulatedService;

// Line breaks become spaces so each request stays on one printed line. Text longer than limit is
// cut and gets "..." appended, so a 200-character answer with limit 90 prints 90 characters plus
// "...".
std::string Clip(std::string text, std::size_t limit)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text.size() > limit ? text.substr(0, limit) + "..." : text;
}

// localtime_r fills a local struct instead of shared static storage. The 16-byte buffer holds the
// eight characters of HH:MM:SS and the terminator.
std::string Clock(std::chrono::system_clock::time_point time)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return text;
}

// Whole lines are compared exactly, and rfind at position 0 tests for the "say " prefix. The rest
// of the line is delivered as a text from the member at position 0. Empty lines are ignored
// silently; any other line prints the command list.
void RunCommand(SimulatedService& service, const std::string& line)
{
    {
        if (line == "scan") {
            service.ScanNow();
        } else if (line == "confirm") {
            service.ConfirmNow();
        } else if (line == "expire") {
            service.ExpireQrCode();
        } else if (line == "end") {
            service.EndSession();
        } else if (line.rfind("say ", 0) == 0) {
            service.DeliverMessage(chenglan::sim::ScenarioMessage::Text(0, line.substr(4)));
        } else if (!line.empty()) {
            std::cout << "commands: scan, confirm, expire, end, say <text>" << std::endl;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument the default-constructed ScenarioFile is used; more than one argument exits
    // with 2.
    if (argc > 2) {
        std::cerr << "usage: chenglan-sim [scenario.json]\n";
        return 2;
    }
    // The signals are taken by sigwait below, not by whichever server thread runs.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads created after this inherit the blocked mask, so it must be set before the service is
    // built.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        chenglan::sim::ScenarioFile file;
        if (argc == 2) {
            file = chenglan::sim::ReadScenarioFile(argv[1]);
        }
        SimulatedService service(file.scenario, file.hosts);
        std::mutex output;
        // The output mutex keeps the lines of concurrent requests and the settings banner from
        // interleaving.
        service.SetRequestObserver([&](const RecordedRequest& request) {
            std::lock_guard lock(output);
            std::cout << Clock(request.time) << " " << request.method << " "
                      << (request.tls ? "https://" : "http://") << request.host
                      << Clip(request.target, 110) << " -> " << request.status;
            if (!request.fault.empty()) {
                std::cout << " [" << request.fault << "]";
            }
            std::cout << " " << Clip(request.answer, 90) << "\n";
            // Problems tied to this request by index are printed indented beneath its line.
            for (const auto& problem : service.Problems()) {
                if (problem.request_index == request.index) {
                    std::cout << "    problem: " << problem.text << "\n";
                }
            }
            std::cout.flush();
        });
        {
            std::lock_guard lock(output);
            std::cout << "chenglan-sim: the simulated service listens on 127.0.0.1:"
                      << service.HttpsPort() << " (HTTPS) and 127.0.0.1:" << service.HttpPort()
                      << " (HTTP). Settings for chenglan:\n";
            for (const auto& [name, value] : service.RobotSettings()) {
                // Values are wrapped in single quotes so the lines can be pasted into a shell.
                std::cout << "export " << name << "='" << value << "'\n";
            }
            std::cout << std::endl;
        }
        // One loop for the commands on stdin and the signals that end the program.
        int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
        bool reading = true;
        std::string pending;
        while (true) {
            // After stdin ends, its slot gets fd -1, which poll ignores, so only the signals stay
            // watched.
            pollfd watched[2] = {{signal_fd, POLLIN, 0}, {reading ? 0 : -1, POLLIN, 0}};
            // A failed poll, e.g. one interrupted by a signal, is simply retried.
            if (poll(watched, 2, -1) < 0) {
                continue;
            }
            // A pending SIGINT or SIGTERM ends the loop before stdin is read; the signal itself is
            // never read from the fd.
            if (watched[0].revents != 0) {
                break;
            }
            if (watched[1].revents != 0) {
                char buffer[512];
                ssize_t count = read(0, buffer, sizeof buffer);
                // End of file or a read error stops watching stdin, but the program runs on until
                // a signal.
                if (count <= 0) {
                    reading = false;
                    continue;
                }
                // Bytes are collected until a newline completes a line. Each complete line runs in
                // order, and a trailing partial line waits for more input.
                pending.append(buffer, static_cast<std::size_t>(count));
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    RunCommand(service, pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
            }
        }
        close(signal_fd);
        // The service is stopped only after the loop ends, so commands and request output run
        // until a signal arrives.
        service.Stop();
    } catch (const std::exception& error) {
        // Any std::exception from reading the scenario or starting the service ends the program
        // with exit code 1.
        std::cerr << "chenglan-sim: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
