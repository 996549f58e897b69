/*
 * Watches the given files and folders with inotify on a background thread and, each time events
 * arrive, records which watched files this process holds open according to /proc/self/fd. The
 * constructor builds m_targets from the canonical watched paths and the regular files that folder
 * entries resolve to, sorts and dedups it, and only then starts Run. Stop writes to the eventfd to
 * wake Run, joins it and returns m_seen; the destructor calls Stop before closing both
 * descriptors.
 */
#include "tests/support/file_read_watch.h"

#include <algorithm>
#include <array>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace chenglan {

FileReadWatch::FileReadWatch(const std::vector<std::filesystem::path>& files,
                             const std::vector<std::filesystem::path>& folders)
    : m_inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), m_wake(eventfd(0, EFD_CLOEXEC))
{
    // If only one descriptor was created, it is closed before the throw so that neither one leaks.
    if (m_inotify < 0 || m_wake < 0) {
        if (m_inotify >= 0) {
            close(m_inotify);
        }
        if (m_wake >= 0) {
            close(m_wake);
        }
        throw std::runtime_error("file read watch: no inotify instance");
    }
    try {
        for (const std::filesystem::path& file : files) {
            Watch(file);
        }
        for (const std::filesystem::path& folder : folders) {
            Watch(folder);
            // An entry opened through a link is reported on the folder that holds its target.
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::error_code error;
                const std::filesystem::path target = std::filesystem::canonical(entry, error);
                if (!error && std::filesystem::is_regular_file(target)) {
                    m_targets.push_back(target.string());
                    Watch(target.parent_path());
                }
            }
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, and the thread has not started yet,
        // so the descriptors are closed here.
        close(m_inotify);
        close(m_wake);
        throw;
    }
    // Sorted and unique for the binary_search in HeldOpen; duplicates come from several folder
    // entries that share one parent.
    std::sort(m_targets.begin(), m_targets.end());
    m_targets.erase(std::unique(m_targets.begin(), m_targets.end()), m_targets.end());
    m_thread = std::thread([this] { Run(); });
}

FileReadWatch::~FileReadWatch()
{
    Stop();
    close(m_inotify);
    close(m_wake);
}

void FileReadWatch::Watch(const std::filesystem::path& path)
{
    if (inotify_add_watch(m_inotify, path.c_str(), IN_OPEN | IN_ACCESS) < 0) {
        throw std::runtime_error("file read watch: cannot watch " + path.string());
    }
    m_targets.push_back(std::filesystem::canonical(path).string());
}

std::vector<std::string> FileReadWatch::Stop()
{
    // The joinable check lets Stop run twice, as an explicit call followed by the destructor; the
    // second call only returns m_seen again.
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    return m_seen;
}

void FileReadWatch::Run()
{
    std::array<pollfd, 2> waits{pollfd{m_inotify, POLLIN, 0}, pollfd{m_wake, POLLIN, 0}};
    alignas(inotify_event) std::array<char, 64 * 1024> events;
    for (;;) {
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(waits.data(), waits.size(), -1) < 0) {
            continue;
        }
        // Looked at once more after the wake, for what came before it.
        const bool stopping = (waits[1].revents & POLLIN) != 0;
        bool reported = false;
        // The descriptor is nonblocking, so this drains every pending event until read fails. Only
        // whether any arrived matters, not their contents.
        while (read(m_inotify, events.data(), events.size()) > 0) {
            reported = true;
        }
        if (reported) {
            // Checked outside the lock; a file held open across several wakes is appended once per
            // wake.
            std::vector<std::string> held = HeldOpen();
            std::lock_guard lock(m_mutex);
            m_seen.insert(m_seen.end(), held.begin(), held.end());
        }
        if (stopping) {
            return;
        }
    }
}

std::vector<std::string> FileReadWatch::HeldOpen() const
{
    std::vector<std::string> held;
    std::error_code error;
    // The error_code forms skip a missing /proc and any descriptor that closes during the listing
    // instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(entry, gone).string();
        if (!gone && std::binary_search(m_targets.begin(), m_targets.end(), target)) {
            held.push_back(target);
        }
    }
    return held;
}

} // namespace chenglan
