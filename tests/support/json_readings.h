#pragma once

// What the JSON scanner and nlohmann's parser each make of a text, for holding the one to the
// other in tests and fuzzing.
//
// One point differs on purpose: a number too large for a double. The scanner reads it as the
// infinity of its sign; nlohmann refuses the whole text. So ByNlohmann reads each such number
// as a stand-in string, "+inf" or "-inf", and the log writes an infinity as that same string.
// Everywhere else the two readings must be the same.
#include "documents/json_scanner.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace chenglan {

// Writes every event into one line of text; numbers as doubles, exactly.
class EventLog
{
public:
    using Json = nlohmann::json;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return Add("null"); }
    bool boolean(bool value) { return Add(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) { return Number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) { return Number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&)
    {
        if (std::isinf(value)) {
            return Add(value > 0 ? "s:+inf" : "s:-inf");
        }
        return Number(value);
    }
    bool string(string_t& value) { return Add("s:" + value); }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return Add("{"); }
    bool key(string_t& name) { return Add("k:" + name); }
    bool end_object() { return Add("}"); }
    bool start_array(std::size_t) { return Add("["); }
    bool end_array() { return Add("]"); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error)
    {
        if (error.id == kNumberOverflow) {
            m_overflowEnd = position;
            m_overflowToken = token;
        }
        return false;
    }

    const std::string& Text() const { return m_text; }
    // The number that nlohmann found too large, and the byte position just behind it; the
    // token is empty when the text failed for another reason.
    const std::string& OverflowToken() const { return m_overflowToken; }
    std::size_t OverflowEnd() const { return m_overflowEnd; }

private:
    bool Number(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "n:%a", value);
        return Add(text);
    }
    bool Add(const std::string& event)
    {
        m_text += event;
        m_text += '|';
        return true;
    }

    static constexpr int kNumberOverflow = 406;

    std::string m_text;
    std::string m_overflowToken;
    std::size_t m_overflowEnd = 0;
};

struct Reading
{
    bool accepted = false;
    std::string events;
};

inline Reading ByScanner(const std::string& text)
{
    EventLog log;
    Reading reading;
    reading.accepted = JsonScanner(text, log).Scan();
    reading.events = log.Text();
    return reading;
}

// nlohmann's reading, with every number too large for a double read as its stand-in string.
inline Reading ByNlohmann(std::string text)
{
    while (true) {
        EventLog log;
        Reading reading;
        try {
            reading.accepted = nlohmann::json::sax_parse(text, &log);
        } catch (const std::exception&) {
            reading.accepted = false;
        }
        reading.events = log.Text();
        const std::string& token = log.OverflowToken();
        const std::size_t end = log.OverflowEnd();
        if (reading.accepted || token.empty() || end < token.size() ||
            text.compare(end - token.size(), token.size(), token) != 0) {
            return reading;
        }
        text.replace(end - token.size(), token.size(), token[0] == '-' ? "\"-inf\"" : "\"+inf\"");
    }
}

} // namespace chenglan
