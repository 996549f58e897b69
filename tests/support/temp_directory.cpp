/*
 * Creates a uniquely named directory with mkdtemp and removes it recursively on destruction. Names
 * lists the directory's entries sorted, and the two free functions read and write whole files in
 * binary.
 */
#include "tests/support/temp_directory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace chenglan {

TempDirectory::TempDirectory()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "chenglan-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string passed
    // through data().
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    m_path = pattern;
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    // Owner permissions are added back to the top directory first, so remove_all can delete inside
    // it after a test took write permission away. Errors are ignored so that the destructor does
    // not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TempDirectory::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the iterator starts at end and the
    // vector is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace chenglan
