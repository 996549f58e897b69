// Base64Decode of the login poll's picture text: standard base64 decodes to the bytes it was
// made from (also broken into lines), and any text gives a bounded result without a fault.
#include "fuzz/fuzz_check.h"
#include "text/base64.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode(const unsigned char* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; i += 3) {
        const unsigned value = (data[i] << 16) | (i + 1 < size ? data[i + 1] << 8 : 0) |
                               (i + 2 < size ? data[i + 2] : 0);
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += i + 1 < size ? kAlphabet[(value >> 6) & 63] : '=';
        text += i + 2 < size ? kAlphabet[value & 63] : '=';
    }
    return text;
}

// Lines of 76 characters ended by CR LF, and a space here and there, as mail and pages wrap.
std::string Wrapped(const std::string& text)
{
    std::string wrapped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && i % 76 == 0) {
            wrapped += "\r\n";
        }
        if (i % 50 == 7) {
            wrapped += ' ';
        }
        wrapped += text[i];
    }
    return wrapped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // Standard base64 made from the bytes decodes back to them, and the text stays as it was.
    const std::string encoded = Encode(data, size);
    chenglan::GbkText text = encoded;
    const chenglan::Bytes decoded = chenglan::Base64Decode(text);
    FUZZ_CHECK(text == encoded);
    FUZZ_CHECK(decoded.size() == size);
    FUZZ_CHECK(std::equal(decoded.begin(), decoded.end(), data));
    chenglan::GbkText wrapped = Wrapped(encoded);
    FUZZ_CHECK(chenglan::Base64Decode(wrapped) == decoded);
    FUZZ_CHECK(wrapped == encoded);

    // Any text: three bytes at most per group of four, the pump once per group, and the strip
    // flag gives the plain result without its trailing zero bytes.
    const std::string input(chenglan::fuzz::AsText(data, size));
    chenglan::GbkText plainText = input;
    std::size_t pumps = 0;
    const chenglan::Bytes plain = chenglan::Base64Decode(plainText, false, [&pumps] { ++pumps; });
    const std::size_t groups = (plainText.size() + 3) / 4;
    FUZZ_CHECK(plainText.size() <= input.size());
    FUZZ_CHECK(pumps == groups);
    FUZZ_CHECK(plain.size() <= 3 * groups);
    FUZZ_CHECK(plain.size() + 3 >= 3 * groups);
    chenglan::GbkText stripText = input;
    FUZZ_CHECK(chenglan::Base64Decode(stripText, true) == chenglan::TrimTrailingZeroBytes(plain));
    FUZZ_CHECK(stripText == plainText);
    return 0;
}
