/*
 * Carries out the file commands with POSIX calls. WriteBytesToFile gets a uniquely named temporary
 * file beside the target from CreateTemporaryBeside. It copies the target's permission bits to it,
 * writes and syncs the bytes, then renames the temporary over the target. DirectoryPart and
 * NamePart split a path at its last slash for this. GetRunDirectory reads /proc/self/exe, and
 * ChangeFileAttributes maps the attribute bits onto mode bits.
 */
#include "platform/files/files.h"

#include "platform/files/file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace chenglan {
namespace {

std::string_view DirectoryPart(std::string_view path)
{
    auto slash = path.rfind('/');
    // The trailing slash is kept so a name can be appended directly: "a/b.xml" gives "a/", and a
    // bare name gives ".".
    return slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path)
{
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried. A write of zero bytes counts as failure so the loop
        // cannot spin. A partial write moves the span past the bytes already written.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// A fresh temporary file beside the target, named with a leading dot so it stays hidden.
FileHandle CreateTemporaryBeside(const std::string& path, std::string& temporaryPath)
{
    std::random_device random;
    std::string prefix(DirectoryPart(path));
    // "." means the path had no slash, so the temporary name is relative to the current directory.
    // Example: "data.xml" gives ".data.xml.tmp<pid>.<random>".
    if (prefix == ".")
        prefix.clear();
    prefix += ".";
    prefix += NamePart(path);
    prefix += ".tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = prefix + std::to_string(::getpid()) + "." + std::to_string(random());
        // O_EXCL refuses an existing name, so an existing file is never opened. Only EEXIST leads
        // to another random name; any other error returns the invalid handle at once. After 100
        // taken names it gives up.
        int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return FileHandle(fd);
    }
    return FileHandle(-1);
}

} // namespace

std::string GetRunDirectory()
{
    std::string buffer(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink does not terminate the string, and a result that fills the whole buffer may be cut
    // short, so it is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    auto slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return {};
    // Cuts at the last slash: "/opt/app/bin" gives "/opt/app", and a program directly in "/" gives
    // "".
    buffer.resize(slash);
    return buffer;
}

bool FileExists(const std::string& path)
{
    struct stat info
    {
    };
    // lstat does not follow symbolic links, which is why a dangling link counts as existing.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool WriteBytesToFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path.empty() || NamePart(path).empty())
        return false;
    std::string temporaryPath;
    FileHandle file = CreateTemporaryBeside(path, temporaryPath);
    if (!file.IsOpen())
        return false;

    // A replaced file keeps its permission bits.
    struct stat existing
    {
    };
    bool ok = true;
    // Only a regular file's mode is copied. A new file keeps the 0666 asked for at open, less the
    // umask.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ok = ::fchmod(file.Get(), existing.st_mode & 07777) == 0;
    ok = ok && WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    // Close runs even when an earlier step failed, so the descriptor is always released. A close
    // error alone makes the result false.
    ok = file.Close() && ok;
    ok = ok && ::rename(temporaryPath.c_str(), path.c_str()) == 0;
    // Whatever step failed, the temporary is removed; the target is only ever touched by the final
    // rename.
    if (!ok)
        ::unlink(temporaryPath.c_str());
    return ok;
}

bool ChangeFileAttributes(const std::string& path, int attributes)
{
    struct stat info
    {
    };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    // Hidden cannot be had by renaming, so it fails unless the name already begins with a dot.
    if ((attributes & FileAttributeHidden) != 0 && !NamePart(path).starts_with('.'))
        return false;
    mode_t mode = info.st_mode & 07777;
    // Read-only clears the write bits of owner, group and others; otherwise only the owner's write
    // bit is added. Example: 0644 becomes 0444, and 0444 without read-only becomes 0644.
    mode_t wanted = (attributes & FileAttributeReadOnly) != 0
                        ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                        : mode | S_IWUSR;
    // chmod is skipped when the mode would not change.
    return wanted == mode || ::chmod(path.c_str(), wanted) == 0;
}

} // namespace chenglan
