#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace chenglan {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the owner goes, even where a test took its write permission away.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of `name` inside the directory, as the file layer takes paths.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // The names of everything in the directory, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path m_path;
};

// A file's bytes; empty when it cannot be read.
std::vector<unsigned char> ReadWholeFile(const std::string& path);
// Writes `content` as the file's whole content.
void WriteWholeFile(const std::string& path, const std::string& content);

} // namespace chenglan
