/*
 * Helpers for file tests. TempDirectory creates a unique directory with mkdtemp and deletes it
 * with everything inside when it goes out of scope. File builds paths inside it, and Names lists
 * its entries. ReadWholeFile and WriteWholeFile move a file's bytes in binary mode.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <vector>

namespace chenglan::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDirectory
{
public:
    TempDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "chenglan-XXXXXX").string();
        // mkdtemp overwrites the six X's in the buffer, so pattern becomes the created name. On
        // failure m_path stays empty and the destructor removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        if (!m_path.empty()) {
            // Gives the owner full rights back first, because a test may have made the directory
            // 0555, which would stop remove_all from deleting its entries.
            std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return m_path; }
    // Joins with a slash and no checks, so File("folder/") keeps the trailing slash a test depends
    // on.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Names of everything in the directory, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::vector<unsigned char> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace chenglan::test
