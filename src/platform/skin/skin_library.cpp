#include "platform/skin/skin_library.h"

#include "platform/files/file_handle.h"

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace chenglan {
namespace {

// The whole content of a regular file of exactly `size` bytes; false for anything else.
bool ReadRegularFile(int fd, std::size_t size, std::vector<std::uint8_t>& content)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) != size)
        return false;
    content.resize(size + 1);
    std::size_t total = 0;
    while (total < content.size()) {
        ssize_t got =
            ::pread(fd, content.data() + total, content.size() - total, static_cast<off_t>(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    // One byte more than expected was asked for: a file that grew meanwhile does not match.
    return total == size;
}

} // namespace

void SkinLibrary::Closer::operator()(void* handle) const
{
    ::dlclose(handle);
}

SkinLibrary::SkinLibrary(std::string path, std::span<const std::uint8_t> image)
    : m_path(std::move(path)), m_image(image)
{
}

bool SkinLibrary::AttachRes(const std::uint8_t* skin, int length)
{
    if (!EnsureLoaded())
        return false;
    m_attachRes(skin, length, "", 0, 0, 0);
    return true;
}

bool SkinLibrary::SetAero(int on)
{
    if (!EnsureLoaded())
        return false;
    m_setAero(on);
    return true;
}

bool SkinLibrary::EnsureLoaded()
{
    if (m_handle != nullptr)
        return true;
    if (m_path.empty() || m_image.empty())
        return false;

    // Non-blocking, so a FIFO or device put under the name cannot stall the UI thread.
    FileHandle file(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    std::vector<std::uint8_t> content;
    if (!file.IsOpen() || !ReadRegularFile(file.Get(), m_image.size(), content) ||
        !std::equal(m_image.begin(), m_image.end(), content.begin()))
        return false;

    // Load the very file just compared, through its descriptor, not the name again.
    std::string descriptorPath = "/proc/self/fd/" + std::to_string(file.Get());
    std::unique_ptr<void, Closer> handle(::dlopen(descriptorPath.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (handle == nullptr)
        return false;
    auto attachRes =
        reinterpret_cast<SkinAttachResFunction>(::dlsym(handle.get(), SkinAttachResName));
    auto setAero = reinterpret_cast<SkinSetAeroFunction>(::dlsym(handle.get(), SkinSetAeroName));
    if (attachRes == nullptr || setAero == nullptr)
        return false;

    m_handle = std::move(handle);
    m_attachRes = attachRes;
    m_setAero = setAero;
    return true;
}

} // namespace chenglan
