#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace chenglan::bench {

// chenglan-sim run as a child process with a scenario, so that its work and its memory (it
// keeps every request it served) stay out of the figures of the robot's process. Exports the
// settings it prints (CHENGLAN_CA_FILE, CHENGLAN_CONNECT_TO, ...) into this process's
// environment; then hands each line it prints (one per request served, when answered) to the
// observer, on a reader thread. Stopped with SIGTERM by the destructor.
class SimProcess
{
public:
    using LineObserver = std::function<void(const std::string& line)>;

    // Throws std::runtime_error when the simulator does not start.
    SimProcess(const std::string& scenarioJson, LineObserver observer);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Lines in which the simulator named something wrong in a request.
    int Problems() const { return m_problems.load(); }

private:
    void ReadLines();

    std::string m_scenarioPath;
    pid_t m_pid = -1;
    int m_output = -1;
    LineObserver m_observer;
    std::atomic<int> m_problems{0};
    std::string m_pending;
    std::thread m_reader;
};

} // namespace chenglan::bench
