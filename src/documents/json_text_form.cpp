/*
 * Turns an nlohmann ordered_json value into compact JSON text. WriteJsonText walks objects and
 * arrays recursively and appends everything to one output string. Strings go through WriteString,
 * which copies plain runs as they are and hands each character that must be escaped to
 * WriteEscape, after DecodeUtf8 and NeedsUnicodeEscape have picked it out. Every number is read as
 * a double and, when finite, laid out by EcmaNumberText, which reshapes the scientific digits that
 * std::to_chars gives. JsonText starts the same walk from an empty string.
 */
#include "documents/json_text_form.h"

#include "text/encoding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace chenglan {
namespace {

void AppendDigits(std::string& out, std::string_view digits, int count)
{
    // Takes the first count digits; a count past the end stops at the end of the view.
    out.append(digits.substr(0, static_cast<std::size_t>(count)));
}

void AppendExponent(std::string& out, int exponent)
{
    out += 'e';
    // The sign is always written, so 21 gives "e+21" and -7 gives "e-7".
    out += exponent < 0 ? '-' : '+';
    out += std::to_string(std::abs(exponent));
}

// Characters written as \u escapes besides the named ones.
bool NeedsUnicodeEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x604) ||
           c == 0x70F || c == 0x17B4 || c == 0x17B5 || (c >= 0x200C && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF0 && c <= 0xFFFF);
}

// Decodes the UTF-8 sequence at text[pos]; 0 bytes used when it is not well-formed.
std::size_t DecodeUtf8(const std::string& text, std::size_t pos, char32_t& c)
{
    const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(pos));
    if (length == 0) {
        return 0;
    }
    // The lead byte's payload: 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes.
    c = static_cast<unsigned char>(text[pos]) & (0x7F >> length);
    // Each continuation byte adds six bits. Example: C3 A9 gives 0xC3 & 0x1F = 0x03 from the lead,
    // then (0x03 << 6) | (0xA9 & 0x3F) = 0xE9.
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    return length;
}

void WriteEscape(char32_t c, std::string& out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\r':
        out += "\\r";
        break;
    default:
        out += "\\u";
        // Four nibbles from the top: 0x1F gives "001f". Only the low 16 bits are written;
        // WriteString only passes ASCII bytes or characters inside NeedsUnicodeEscape's ranges,
        // and all of these fit.
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += kHex[(c >> shift) & 0xF];
        }
    }
}

void WriteString(const std::string& text, std::string& out)
{
    out += '"';
    // Characters that stand as they are are copied in runs, between the ones that are escaped.
    std::size_t runStart = 0;
    std::size_t pos = 0;
    const auto endRun = [&] { out.append(text, runStart, pos - runStart); };
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        // Printable ASCII other than quote and backslash stays in the current run without
        // decoding.
        if (lead >= 0x20 && lead < 0x7F && lead != '"' && lead != '\\') {
            ++pos;
            continue;
        }
        char32_t c = lead;
        std::size_t length = 1;
        // A control byte, 0x7F, quote or backslash is escaped as one byte; only bytes from 0x80
        // start a multi-byte sequence.
        if (lead >= 0x80) {
            length = DecodeUtf8(text, pos, c);
            if (length == 0) {
                endRun();
                out += '?'; // cannot happen for texts that came in through the converters
                // Only the bad byte is replaced, and decoding resumes at the byte after it, where
                // the next run starts.
                runStart = ++pos;
                continue;
            }
            // Well-formed characters outside the escape list stay in the run as raw UTF-8.
            if (!NeedsUnicodeEscape(c)) {
                pos += length;
                continue;
            }
        }
        // The pending run is flushed before the escape, so the output keeps the input's order.
        endRun();
        WriteEscape(c, out);
        pos += length;
        runStart = pos;
    }
    endRun();
    out += '"';
}

} // namespace

std::string EcmaNumberText(double number)
{
    if (std::isnan(number)) {
        return "NaN";
    }
    // Zero compares equal for both signs, so -0 never reaches the sign branch.
    if (number == 0) {
        return "0"; // -0 as well
    }
    std::string out;
    if (number < 0) {
        out += '-';
        number = -number;
    }
    // The sign is already written, so negative infinity comes out as "-Infinity".
    if (std::isinf(number)) {
        return out + "Infinity";
    }
    // Shortest round-trip digits in the form d.ddde[+-]x; then ECMAScript's layout of
    // k digits s with the decimal point after n of them.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    const int k = static_cast<int>(digits.size());
    // The exponent x of d.ddd times 10^x gives n = x + 1 digits before the point. Example: 1234.5
    // comes as "1.2345e+03", so the digits are "12345", k = 5 and n = 4.
    const int n = std::atoi(std::string(scientific.substr(e + 1)).c_str()) + 1;
    // Integers: 100 comes as "1e+02", k = 1 and n = 3, giving "1" followed by two zeros.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        AppendDigits(out, digits, n);
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        AppendExponent(out, n - 1);
    }
    return out;
}

void WriteJsonText(const nlohmann::ordered_json& value, std::string& out)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::object: {
        out += '{';
        bool first = true;
        // ordered_json keeps members in insertion order, and they are written in that order.
        for (const auto& [name, member] :
             value.get_ref<const nlohmann::ordered_json::object_t&>()) {
            if (!first) {
                out += ',';
            }
            first = false;
            WriteString(name, out);
            out += ':';
            WriteJsonText(member, out);
        }
        out += '}';
        break;
    }
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            WriteJsonText(element, out);
        }
        out += ']';
        break;
    }
    case Type::string:
        WriteString(value.get_ref<const std::string&>(), out);
        break;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Type::number_integer:
    case Type::number_unsigned:
    case Type::number_float: {
        // Integers go through the same double path, so 42 is written as "42".
        const double number = value.get<double>();
        // Only a float can be NaN or infinite; JSON text has no spelling for these values, so they
        // are written as null.
        out += std::isfinite(number) ? EcmaNumberText(number) : "null";
        break;
    }
    default: // null, and kinds that never enter a document
        out += "null";
        break;
    }
}

std::string JsonText(const nlohmann::ordered_json& value)
{
    std::string out;
    WriteJsonText(value, out);
    return out;
}

} // namespace chenglan
