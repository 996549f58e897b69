#pragma once

#include <filesystem>

namespace chenglan {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the owner goes.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace chenglan
