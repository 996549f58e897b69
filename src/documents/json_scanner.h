#pragma once

#include "text/encoding.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace chenglan {

// Reads one JSON value from UTF-8 text and reports it to a handler, in the event names of
// nlohmann's SAX interface (null, boolean, number_float, string, start_object, key,
// end_object, start_array, end_array; each returns false to stop). It accepts exactly what
// nlohmann's parser accepts: RFC 8259 with a UTF-8 byte order mark allowed in front, white
// space around the value (up to the end or a zero byte), well-formed UTF-8 in strings and
// paired \u surrogates. One point differs: a number too large for a double is read as the
// infinity of its sign (nlohmann refuses the whole text), so that one such number costs
// nothing else of an answer. Every number comes as a double. Strings are copied in runs between
// escapes, not one character at a time, which is where the time of a large answer goes.
template <class Handler> class JsonScanner
{
public:
    JsonScanner(std::string_view text, Handler& handler) : m_text(text), m_handler(handler) {}

    // True when the whole text is one JSON value and the handler took every event.
    bool Scan()
    {
        if (!SkipByteOrderMark()) {
            return false;
        }
        SkipSpace();
        if (!Value(0)) {
            return false;
        }
        SkipSpace();
        // A zero byte ends the text, as it ends every text of the system.
        return AtEnd() || Peek() == '\0';
    }

private:
    // Deeper values are refused before they can exhaust the stack; handlers set lower limits.
    static constexpr int kMaxNesting = 4096;

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }

    bool SkipByteOrderMark()
    {
        if (!m_text.empty() && m_text.front() == '\xEF') {
            if (!m_text.starts_with("\xEF\xBB\xBF")) {
                return false;
            }
            m_pos = 3;
        }
        return true;
    }

    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++m_pos;
        }
    }

    bool Value(int nesting)
    {
        if (AtEnd()) {
            return false;
        }
        switch (Peek()) {
        case '{':
            return Object(nesting + 1);
        case '[':
            return Array(nesting + 1);
        case '"':
            return String(m_string) && m_handler.string(m_string);
        case 't':
            return Literal("true") && m_handler.boolean(true);
        case 'f':
            return Literal("false") && m_handler.boolean(false);
        case 'n':
            return Literal("null") && m_handler.null();
        default:
            return Number();
        }
    }

    bool Object(int nesting)
    {
        if (nesting > kMaxNesting || !m_handler.start_object(static_cast<std::size_t>(-1))) {
            return false;
        }
        bool closed = StepIn('}');
        while (!closed) {
            if (AtEnd() || Peek() != '"' || !String(m_string) || !m_handler.key(m_string)) {
                return false;
            }
            SkipSpace();
            if (AtEnd() || Peek() != ':') {
                return false;
            }
            ++m_pos;
            SkipSpace();
            if (!Value(nesting) || !NextOrClose('}', closed)) {
                return false;
            }
        }
        return m_handler.end_object();
    }

    bool Array(int nesting)
    {
        if (nesting > kMaxNesting || !m_handler.start_array(static_cast<std::size_t>(-1))) {
            return false;
        }
        bool closed = StepIn(']');
        while (!closed) {
            if (!Value(nesting) || !NextOrClose(']', closed)) {
                return false;
            }
        }
        return m_handler.end_array();
    }

    // At the opening bracket: steps over it, and over the closing one of an empty container
    // (true then).
    bool StepIn(char close)
    {
        ++m_pos;
        SkipSpace();
        if (!AtEnd() && Peek() == close) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Behind a member or an element: the closing bracket ends the container, a comma asks for
    // the next one.
    bool NextOrClose(char close, bool& closed)
    {
        SkipSpace();
        if (AtEnd()) {
            return false;
        }
        if (Peek() == close) {
            ++m_pos;
            closed = true;
            return true;
        }
        if (Peek() != ',') {
            return false;
        }
        ++m_pos;
        SkipSpace();
        return true;
    }

    bool Literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word) {
            return false;
        }
        m_pos += word.size();
        return true;
    }

    // At the opening quote; leaves m_pos behind the closing one.
    bool String(std::string& out)
    {
        out.clear();
        std::size_t run = ++m_pos;
        while (!AtEnd()) {
            const auto c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                out.append(m_text.substr(run, m_pos - run));
                ++m_pos;
                return true;
            }
            if (c == '\\') {
                out.append(m_text.substr(run, m_pos - run));
                if (!Escape(out)) {
                    return false;
                }
                run = m_pos;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++m_pos;
            } else {
                const std::size_t length = Utf8SequenceLength(m_text.substr(m_pos));
                if (length == 0) {
                    return false;
                }
                m_pos += length;
            }
        }
        return false;
    }

    // At the backslash.
    bool Escape(std::string& out)
    {
        if (m_pos + 1 >= m_text.size()) {
            return false;
        }
        const char kind = m_text[m_pos + 1];
        m_pos += 2;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            out += kind;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            return UnicodeEscape(out);
        default:
            return false;
        }
    }

    // Behind "\u": four hex digits, and for a high surrogate a second escape with the low one.
    bool UnicodeEscape(std::string& out)
    {
        std::uint32_t code = 0;
        if (!HexUnit(code)) {
            return false;
        }
        if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_text.substr(m_pos, 2) != "\\u") {
                return false;
            }
            m_pos += 2;
            if (!HexUnit(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
    }

    bool HexUnit(std::uint32_t& unit)
    {
        if (m_pos + 4 > m_text.size()) {
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
            unit = unit * 16 + digit;
        }
        return true;
    }

    std::size_t Digits()
    {
        const std::size_t start = m_pos;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            ++m_pos;
        }
        return m_pos - start;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number()
    {
        const std::size_t start = m_pos;
        const bool negative = Peek() == '-';
        if (negative) {
            ++m_pos;
        }
        if (AtEnd() || Peek() < '0' || Peek() > '9') {
            return false;
        }
        const std::size_t integerStart = m_pos;
        // A leading zero stands alone; a digit behind it ends the number (and the text fails).
        if (Peek() == '0') {
            ++m_pos;
        } else {
            Digits();
        }
        const std::size_t integerDigits = m_pos - integerStart;
        std::size_t fractionDigits = 0;
        bool integral = true;
        if (!AtEnd() && Peek() == '.') {
            ++m_pos;
            integral = false;
            fractionDigits = Digits();
            if (fractionDigits == 0) {
                return false;
            }
        }
        std::int64_t exponent = 0;
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++m_pos;
            integral = false;
            bool negativeExponent = false;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) {
                negativeExponent = Peek() == '-';
                ++m_pos;
            }
            const std::size_t exponentStart = m_pos;
            if (Digits() == 0) {
                return false;
            }
            for (std::size_t i = exponentStart; i < m_pos && exponent < kExponentCap; ++i) {
                exponent = exponent * 10 + (m_text[i] - '0');
            }
            exponent = negativeExponent ? -exponent : exponent;
        }

        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc::result_out_of_range) {
            // Too small for a double reads as zero and too large as infinity, as strtod gives
            // them.
            const bool tooLarge =
                MagnitudeExponent(integerStart, integerDigits, fractionDigits, exponent) >= 0;
            const double magnitude = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
            value = negative ? -magnitude : magnitude;
        } else if (error != std::errc() || end != last) {
            return false;
        }
        // An integer is read as an integer first: "-0" is plain zero.
        if (integral && value == 0) {
            value = 0.0;
        }
        return m_handler.number_float(value, m_numberText);
    }

    // The power of ten of the number's first significant digit; the number is not zero.
    std::int64_t MagnitudeExponent(std::size_t integerStart, std::size_t integerDigits,
                                   std::size_t fractionDigits, std::int64_t exponent) const
    {
        for (std::size_t i = 0; i < integerDigits; ++i) {
            if (m_text[integerStart + i] != '0') {
                return static_cast<std::int64_t>(integerDigits - i - 1) + exponent;
            }
        }
        const std::size_t fractionStart = integerStart + integerDigits + 1;
        for (std::size_t i = 0; i < fractionDigits; ++i) {
            if (m_text[fractionStart + i] != '0') {
                return exponent - static_cast<std::int64_t>(i + 1);
            }
        }
        return exponent;
    }

    // Exponents beyond this say "out of range" as well as any larger one would.
    static constexpr std::int64_t kExponentCap = 1'000'000'000;

    std::string_view m_text;
    Handler& m_handler;
    std::size_t m_pos = 0;
    std::string m_string; // the string or name being read, reused
    std::string m_numberText;
};

} // namespace chenglan
