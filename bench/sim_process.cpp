/*
 * Starts the simulator as a child process whose standard output comes back through a pipe, with
 * its scenario JSON written to a temporary file named on its command line. The constructor reads
 * the first lines itself, exporting each "export CHENGLAN_...='...'" line into this process's
 * environment until a blank line, and only then starts the reader thread. The bytes read past that
 * blank line stay in m_pending, which the reader thread takes over and handles first. The
 * destructor stops the child before joining the reader, because the reader only returns when the
 * pipe reaches end of file.
 */
#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace chenglan::bench {

namespace {

std::string WriteScenario(const std::string& json)
{
    char path[] = "/tmp/chenglan-bench-scenario-XXXXXX";
    // mkstemp creates the file and rewrites the Xs in path, so path names that file when the
    // ofstream reopens it.
    int fd = mkstemp(path);
    if (fd < 0) {
        throw std::runtime_error("cannot make a scenario file");
    }
    close(fd);
    std::ofstream(path) << json;
    return path;
}

} // namespace

SimProcess::SimProcess(const std::string& scenarioJson, LineObserver observer)
    : m_scenarioPath(WriteScenario(scenarioJson)), m_observer(std::move(observer))
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::string program = CHENGLAN_SIM_PROGRAM;
    char* argv[] = {program.data(), m_scenarioPath.data(), nullptr};
    int failed = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that read returns 0 once the child's output closes;
    // otherwise the reader would never finish.
    close(pipeFds[1]);
    m_output = pipeFds[0];
    if (failed != 0) {
        close(m_output);
        std::remove(m_scenarioPath.c_str());
        throw std::runtime_error("cannot start " + program);
    }

    // The settings come first, ended by a blank line.
    static const std::regex exportLine("^export (CHENGLAN_[A-Z_]+)='(.*)'$");
    int settings = 0;
    while (true) {
        std::size_t end = m_pending.find('\n');
        if (end == std::string::npos) {
            char buffer[4096];
            ssize_t count = read(m_output, buffer, sizeof buffer);
            // End of output before the blank line stops the loop, and the settings count then
            // decides success.
            if (count <= 0) {
                break;
            }
            m_pending.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (line.empty()) {
            break;
        }
        std::smatch match;
        if (std::regex_match(line, match, exportLine)) {
            setenv(match[1].str().c_str(), match[2].str().c_str(), 1);
            ++settings;
        }
    }
    // The destructor does not run after a throw here, so the child is killed and reaped and the
    // file removed by hand.
    if (settings == 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        close(m_output);
        std::remove(m_scenarioPath.c_str());
        throw std::runtime_error("chenglan-sim printed no settings");
    }
    // The reader starts only now, so the constructor and the reader never touch m_pending at the
    // same time.
    m_reader = std::thread([this] { ReadLines(); });
}

SimProcess::~SimProcess()
{
    // SIGTERM and waitpid come before join, because the reader blocks in read until the child's
    // end of the pipe closes.
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_reader.join();
    close(m_output);
    std::remove(m_scenarioPath.c_str());
}

void SimProcess::ReadLines()
{
    char buffer[65536];
    while (true) {
        std::size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            // rfind at position 0 tests only the prefix.
            if (line.rfind("    problem:", 0) == 0) {
                ++m_problems;
            }
            if (m_observer) {
                m_observer(line);
            }
        }
        ssize_t count = read(m_output, buffer, sizeof buffer);
        // An interrupted read is retried; end of file or any other error ends the thread.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        m_pending.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace chenglan::bench
