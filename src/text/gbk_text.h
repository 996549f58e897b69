#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan {

// Text as the system keeps it: GB18030 bytes (the superset of GBK). Lengths and
// positions count bytes; the operations on it take 1-based positions.
using GbkText = std::string;

// A counted run of bytes: request and response bodies, images, UTF-16 data.
using Bytes = std::vector<std::uint8_t>;

// A text array, indexed from 1 by the operations that search it.
using TextArray = std::vector<GbkText>;

// A body's text: its bytes up to the first zero byte.
inline std::string_view TextViewOfBytes(const Bytes& bytes)
{
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return view.substr(0, view.find('\0'));
}

inline GbkText TextFromBytes(const Bytes& bytes)
{
    return GbkText(TextViewOfBytes(bytes));
}

// A text's bytes, as they are, for writing.
inline std::span<const std::uint8_t> BytesOfText(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace chenglan
