#pragma once

#include "platform/skin/skin_entry_points.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace chenglan {

// The skin module, loaded from its file on first use and kept loaded while this object lives.
// It is loaded only when the file is a regular file holding exactly the expected image: the
// file is opened once, compared, and loaded through that same descriptor, so nothing swapped
// in between is ever run. Any other file is left alone.
class SkinLibrary
{
public:
    SkinLibrary(std::string path, std::span<const std::uint8_t> image);

    // Call the module's entry points; false when the module could not be loaded.
    bool AttachRes(const std::uint8_t* skin, int length);
    bool SetAero(int on);

    bool IsLoaded() const { return m_handle != nullptr; }

private:
    struct Closer
    {
        void operator()(void* handle) const;
    };

    bool EnsureLoaded();

    std::string m_path;
    std::span<const std::uint8_t> m_image;
    std::unique_ptr<void, Closer> m_handle;
    SkinAttachResFunction m_attachRes = nullptr;
    SkinSetAeroFunction m_setAero = nullptr;
};

} // namespace chenglan
