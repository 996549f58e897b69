#pragma once

// What the JSON scanner and nlohmann's parser each make of a text, for holding the one to the
// other in tests and fuzzing.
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
        // nlohmann reports a number too large as an error event instead.
        return std::isfinite(value) && Number(value);
    }
    bool string(string_t& value) { return Add("s:" + value); }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return Add("{"); }
    bool key(string_t& name) { return Add("k:" + name); }
    bool end_object() { return Add("}"); }
    bool start_array(std::size_t) { return Add("["); }
    bool end_array() { return Add("]"); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return false;
    }

    const std::string& Text() const { return m_text; }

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

    std::string m_text;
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

inline Reading ByNlohmann(const std::string& text)
{
    EventLog log;
    Reading reading;
    try {
        reading.accepted = nlohmann::json::sax_parse(text, &log);
    } catch (const std::exception&) {
        reading.accepted = false;
    }
    reading.events = log.Text();
    return reading;
}

} // namespace chenglan
