#pragma once

#include <cstddef>
#include <iconv.h>
#include <string>
#include <string_view>

namespace chenglan {

// One iconv conversion descriptor, owned. Never fails a conversion: an input sequence that
// cannot be converted is replaced by the substitute and the input resumes `skipWidth` bytes
// further on.
class IconvConverter
{
public:
    IconvConverter(const char* fromCharset, const char* toCharset);
    ~IconvConverter();

    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    bool IsOpen() const { return m_handle != invalidHandle(); }

    // The whole input converted; empty when the descriptor could not be opened. clean, when
    // given, tells whether every sequence converted without a substitute.
    std::string Convert(std::string_view input, std::string_view substitute, std::size_t skipWidth,
                        bool* clean = nullptr) const;
    // As Convert, appending to output.
    void AppendConverted(std::string& output, std::string_view input, std::string_view substitute,
                         std::size_t skipWidth, bool* clean = nullptr) const;

private:
    static iconv_t invalidHandle() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t m_handle;
};

} // namespace chenglan
