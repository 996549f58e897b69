#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace chenglan {

// Sees this process open or read some files while it lives, whoever in the process does it (our
// code or a library). An inotify watch on each file, and on each folder for the files in it
// (where its entries lead, links followed), tells that one of them was opened or read; the
// process's own open files then tell whether this process was the reader, since other programs
// (other tests, running at the same time) read the same system files. A reader that has closed
// the file again before the watch looks can be missed, never one of another process counted.
class FileReadWatch
{
public:
    // Throws std::runtime_error when a path cannot be watched.
    FileReadWatch(const std::vector<std::filesystem::path>& files,
                  const std::vector<std::filesystem::path>& folders);
    ~FileReadWatch();
    FileReadWatch(const FileReadWatch&) = delete;
    FileReadWatch& operator=(const FileReadWatch&) = delete;

    // Stops watching; gives the path of each open or read seen, once per time it was seen.
    std::vector<std::string> Stop();

private:
    void Watch(const std::filesystem::path& path);
    void Run();
    // The watched files that this process holds open now.
    std::vector<std::string> HeldOpen() const;

    int m_inotify = -1;
    int m_wake = -1;
    std::vector<std::string> m_targets; // the watched files as the process's open files name them
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

} // namespace chenglan
