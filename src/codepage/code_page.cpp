#include "codepage/code_page.h"

#include "codepage/iconv_converter.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace chenglan {

namespace {

constexpr std::string_view kUtf16 = "UTF-16LE";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::size_t kWideUnit = 2;

// The iconv name of a code page; other numbers are tried as iconv's "CP<n>".
std::string CharsetOf(int codePage)
{
    switch (codePage) {
    case kCodePageAnsi:
    case kCodePageGbk:
    case kCodePageGb18030:
        return "GB18030";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// Code pages whose first 128 characters are ASCII, one byte each.
bool KeepsAscii(int codePage)
{
    switch (codePage) {
    case kCodePageAnsi:
    case kCodePageGbk:
    case kCodePageGb18030:
    case kCodePageUtf8:
        return true;
    default:
        return false;
    }
}

bool IsAsciiByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsAsciiByte);
}

// In UTF-8 an ASCII byte is always a character of its own: the ASCII runs are copied and only
// the runs between them go through iconv, which gives what one pass over the whole text gives.
// Answers are mostly ASCII. False, with the output unfinished, at the first run that does not
// convert cleanly.
bool ConvertUtf8ByRuns(std::string_view text, const IconvConverter& converter, std::string& output)
{
    output.reserve(text.size());
    auto pos = text.begin();
    while (pos != text.end()) {
        auto other = std::find_if_not(pos, text.end(), IsAsciiByte);
        output.append(pos, other);
        auto ascii = std::find_if(other, text.end(), IsAsciiByte);
        bool clean = true;
        converter.AppendConverted(output, std::string_view(other, ascii), {}, 1, &clean);
        if (!clean) {
            return false;
        }
        pos = ascii;
    }
    return true;
}

bool IsUnicodeCharset(std::string_view charset)
{
    return charset == "UTF-8" || charset == kUtf16;
}

std::string_view UpToZeroByte(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::string CutAtZeroByte(std::string text)
{
    std::size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

// U+FFFD in the target charset, "?" where the target has none.
std::string ReplacementIn(const std::string& charset)
{
    if (charset == "GB18030") {
        return "\x84\x31\xA4\x37";
    }
    if (charset == "UTF-8") {
        return std::string(kReplacementUtf8);
    }
    if (charset == kUtf16) {
        return "\xFD\xFF";
    }
    IconvConverter converter("UTF-8", charset.c_str());
    std::string replacement = converter.Convert(kReplacementUtf8, "", 1);
    return replacement.empty() ? std::string("?") : replacement;
}

std::string Convert(std::string_view input, const std::string& from, const std::string& to,
                    const std::string& substitute, std::size_t skipWidth)
{
    IconvConverter converter(from.c_str(), to.c_str());
    return converter.Convert(input, substitute, skipWidth);
}

// The descriptors this thread has converted with, one per pair of code pages. Opening one
// costs more than converting a nickname, and a request converts both ways in turn.
const IconvConverter& ConverterFor(int fromCodePage, int toCodePage)
{
    struct Cached
    {
        int from = 0;
        int to = 0;
        std::unique_ptr<IconvConverter> converter;
    };
    // Few pairs are ever used; past this many the oldest one makes way.
    constexpr std::size_t kMaxCached = 8;
    thread_local std::vector<Cached> cached;
    for (const Cached& entry : cached) {
        if (entry.from == fromCodePage && entry.to == toCodePage) {
            return *entry.converter;
        }
    }
    if (cached.size() == kMaxCached) {
        cached.erase(cached.begin());
    }
    cached.push_back(Cached{fromCodePage, toCodePage,
                            std::make_unique<IconvConverter>(CharsetOf(fromCodePage).c_str(),
                                                             CharsetOf(toCodePage).c_str())});
    return *cached.back().converter;
}

} // namespace

WideBytes MultiByteToWide(std::string_view text, int codePage)
{
    text = UpToZeroByte(text);
    if (text.empty()) {
        return {};
    }
    std::string wide = Convert(text, CharsetOf(codePage), std::string(kUtf16),
                               ReplacementIn(std::string(kUtf16)), 1);
    if (wide.empty()) {
        return {};
    }
    WideBytes result(wide.begin(), wide.end());
    result.push_back(0);
    result.push_back(0);
    return result;
}

std::string WideToMultiByte(const WideBytes& wide, int codePage)
{
    std::size_t units = wide.size() / kWideUnit;
    for (std::size_t i = 0; i < units; ++i) {
        if (wide[i * kWideUnit] == 0 && wide[i * kWideUnit + 1] == 0) {
            units = i;
            break;
        }
    }
    if (units == 0) {
        return {};
    }
    std::string target = CharsetOf(codePage);
    // A unit that has no character stands for an unmappable one: the system's default
    // character "?" in byte code pages, U+FFFD in UTF-8.
    std::string substitute = IsUnicodeCharset(target) ? ReplacementIn(target) : "?";
    std::string_view input(reinterpret_cast<const char*>(wide.data()), units * kWideUnit);
    return CutAtZeroByte(Convert(input, std::string(kUtf16), target, substitute, kWideUnit));
}

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage)
{
    text = UpToZeroByte(text);
    if (text.empty()) {
        return {};
    }
    // Most texts of the protocol are ASCII, which reads the same in all of these.
    if (KeepsAscii(fromCodePage) && KeepsAscii(toCodePage) && IsAscii(text)) {
        return std::string(text);
    }
    // While every character converts, one pass gives exactly what the way through UTF-16
    // gives, at a fraction of the cost (multi-megabyte answers go this way).
    bool clean = false;
    const IconvConverter& converter = ConverterFor(fromCodePage, toCodePage);
    std::string once;
    if (fromCodePage == kCodePageUtf8 && KeepsAscii(toCodePage)) {
        clean = ConvertUtf8ByRuns(text, converter, once);
    } else {
        converter.AppendConverted(once, text, {}, 1, &clean);
    }
    if (converter.IsOpen() && clean) {
        return CutAtZeroByte(std::move(once));
    }
    // Through UTF-16 as the system converts: a character that the target lacks becomes one
    // "?", which a single iconv pass cannot tell from invalid input.
    return WideToMultiByte(MultiByteToWide(text, fromCodePage), toCodePage);
}

} // namespace chenglan
