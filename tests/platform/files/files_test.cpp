/*
 * Tests the file helpers against real files inside a TempDirectory. GetRunDirectory is compared
 * with the build directory, and FileExists is tried on several kinds of entry. WriteBytesToFile is
 * checked for exact content, for replacing a file while keeping its mode and leaving no temporary,
 * and for failing without leaving anything. ChangeFileAttributes is checked for its hidden and
 * read-only flags. Sample and ModeOf give reproducible bytes and comparable permission bits.
 */
#include "platform/files/files.h"
#include "tests/support/temp_directory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace chenglan {
namespace {

namespace fs = std::filesystem;

// Byte i is (i * 7 + 3) mod 256, so a sample starts 3, 10, 17. Since 7 is odd, every run of 256
// bytes holds each value once, and a dropped or shifted byte changes the comparison.
std::vector<unsigned char> Sample(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + 3) % 256);
    return bytes;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {
    };
    // If stat fails, the zeroed info gives mode 0, so the caller's comparison fails as well.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so the
    // result compares directly with a value like 0640.
    return info.st_mode & 07777;
}

TEST(RunDirectory, IsTheDirectoryOfThisProgramWithoutTrailingSlash)
{
    std::string directory = GetRunDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(directory.back(), '/');
    // Compared canonically, so symlinks or relative parts in either path do not matter.
    EXPECT_EQ(fs::canonical(directory), fs::canonical(CHENGLAN_TEST_BINARY_DIR));
    // files_tests is this test binary's own name, so it must sit in the run directory.
    EXPECT_TRUE(FileExists(directory + "/files_tests"));
}

TEST(FileExists, FindsAnythingOfThatName)
{
    TempDirectory dir;
    WriteWholeFile(dir.File("plain"), "x");
    fs::create_directory(dir.File("folder"));
    // The link's target is never created, so FileExists must report the link itself and not follow
    // it.
    fs::create_symlink(dir.File("nowhere"), dir.File("dangling"));

    struct Row
    {
        const char* name;
        bool exists;
    };
    for (const Row& row : {Row{"plain", true}, Row{"folder", true}, Row{"dangling", true},
                           Row{"missing", false}, Row{"folder/missing", false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileExists(dir.File(row.name)), row.exists);
    }
    EXPECT_FALSE(FileExists(""));
}

TEST(WriteBytesToFile, CreatesTheFileWithExactlyTheBytes)
{
    TempDirectory dir;
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{88576}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        std::string path = dir.File("out" + std::to_string(size) + ".bin");
        auto bytes = Sample(size);
        ASSERT_TRUE(WriteBytesToFile(path, bytes));
        EXPECT_EQ(ReadWholeFile(path), bytes);
    }
}

TEST(WriteBytesToFile, ReplacesALongerFileWholeAndKeepsItsPermissions)
{
    TempDirectory dir;
    std::string path = dir.File("1.txt");
    // The old 5000 bytes outlast the 10 new ones, so a write that did not truncate would leave
    // trailing 'a's.
    WriteWholeFile(path, std::string(5000, 'a'));
    ::chmod(path.c_str(), 0640);

    auto bytes = Sample(10);
    ASSERT_TRUE(WriteBytesToFile(path, bytes));
    EXPECT_EQ(ReadWholeFile(path), bytes);
    // The file must keep 0640 rather than take the mode of a newly created file.
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"1.txt"}) << "no temporary file may stay";
}

TEST(WriteBytesToFile, FailsWithoutLeavingAnything)
{
    TempDirectory dir;
    fs::create_directory(dir.File("folder"));
    WriteWholeFile(dir.File("folder/inside"), "keep");
    auto bytes = Sample(100);

    struct Row
    {
        const char* what;
        std::string path;
    };
    // Each row must fail: a parent that does not exist, a directory in the way, a trailing slash
    // naming a directory, and an empty path.
    for (const Row& row :
         {Row{"missing directory", dir.File("nowhere/file")},
          Row{"a directory of that name", dir.File("folder")},
          Row{"path ending in a slash", dir.File("folder/")}, Row{"empty path", ""}}) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(WriteBytesToFile(row.path, bytes));
    }
    // Only the folder remains and its file keeps its content, so no failed write created an entry
    // or overwrote one.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder"});
    auto inside = ReadWholeFile(dir.File("folder/inside"));
    EXPECT_EQ(std::string(inside.begin(), inside.end()), "keep");
}

TEST(WriteBytesToFile, FailsInADirectoryThatCannotBeWritten)
{
    // Root ignores the 0555 bits, so the write would succeed and the check would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempDirectory dir;
    ::chmod(dir.Path().c_str(), 0555);
    EXPECT_FALSE(WriteBytesToFile(dir.File("x"), Sample(10)));
    // A failed write must not leave a partial file behind.
    EXPECT_FALSE(FileExists(dir.File("x")));
}

TEST(ChangeFileAttributes, HiddenNeedsADotName)
{
    TempDirectory dir;
    WriteWholeFile(dir.File(".dotted"), "x");
    WriteWholeFile(dir.File("plain"), "x");

    EXPECT_TRUE(ChangeFileAttributes(dir.File(".dotted"), FileAttributeHidden));
    // The same flag is refused for a name without a leading dot, and for a file that does not
    // exist.
    EXPECT_FALSE(ChangeFileAttributes(dir.File("plain"), FileAttributeHidden));
    EXPECT_FALSE(ChangeFileAttributes(dir.File(".missing"), FileAttributeHidden));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{".dotted", "plain"})) << "nothing renamed";
}

TEST(ChangeFileAttributes, ReadOnlyMapsToTheWriteBits)
{
    TempDirectory dir;
    std::string path = dir.File(".file");
    WriteWholeFile(path, "x");
    ::chmod(path.c_str(), 0664);

    ASSERT_TRUE(ChangeFileAttributes(path, FileAttributeReadOnly | FileAttributeHidden));
    // Read-only clears all three write bits, turning 0664 into 0444; clearing it again gives 0644,
    // so only the owner's write bit returns.
    EXPECT_EQ(ModeOf(path), 0444u);
    ASSERT_TRUE(ChangeFileAttributes(path, FileAttributeHidden));
    EXPECT_EQ(ModeOf(path), 0644u);
}

} // namespace
} // namespace chenglan
