/*
 * Builds a ScenarioFile from a JSON scenario. Every object level is held to a fixed set of keys,
 * so a misspelled key stops the run. Any key left out keeps the default from Scenario or
 * ServiceHosts. Library type and lookup errors become std::runtime_error with a "wrong value"
 * prefix. ReadScenarioFile reads the bytes and passes the file's directory, which resolves
 * avatar_file. Scenario settings that have no key here, such as redirect_host, always keep their
 * defaults when read from a file.
 */
#include "sim/scenario_file.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace chenglan::sim {

namespace {

using Json = nlohmann::json;

// Also rejects a non-object. It throws std::runtime_error, not a JSON exception, so the catch in
// ParseScenario lets it pass with its own message.
void OnlyKeys(const Json& object, const std::set<std::string>& allowed, const std::string& where)
{
    if (!object.is_object()) {
        throw std::runtime_error(where + " must be a JSON object");
    }
    for (const auto& item : object.items()) {
        if (allowed.count(item.key()) == 0) {
            throw std::runtime_error("unknown key \"" + item.key() + "\" in " + where);
        }
    }
}

// An absent key leaves target untouched. A present value of the wrong type, including null for a
// string, throws a JSON type error that ParseScenario rewraps. get<T> also fills vectors such as
// without_alias.
template <typename T> void Read(const Json& object, const char* key, T& target)
{
    if (object.contains(key)) {
        target = object.at(key).get<T>();
    }
}

// The value is a whole number of milliseconds, e.g. "poll_hold_ms": 25000 holds for 25 s.
void ReadMs(const Json& object, const char* key, std::chrono::milliseconds& target)
{
    if (object.contains(key)) {
        target = std::chrono::milliseconds(object.at(key).get<std::int64_t>());
    }
}

// A count that null switches off.
void ReadOptional(const Json& object, const char* key, std::optional<int>& target)
{
    // An absent key keeps the default, e.g. 0 for polls_before_scan. null gives nullopt, which
    // leaves the step to the live controls. A number sets the count.
    if (object.contains(key)) {
        const Json& value = object.at(key);
        target = value.is_null() ? std::nullopt : std::optional<int>(value.get<int>());
    }
}

ScenarioMessage ReadMessage(const Json& object)
{
    OnlyKeys(object,
             {"cycle", "from_member", "from_user_name", "content", "msg_type", "create_time"},
             "a message");
    ScenarioMessage message;
    Read(object, "cycle", message.cycle);
    Read(object, "from_member", message.from_member);
    Read(object, "from_user_name", message.from_user_name);
    Read(object, "content", message.content);
    Read(object, "msg_type", message.msg_type);
    // Without create_time the field stays nullopt, which means the moment of delivery.
    if (object.contains("create_time")) {
        message.create_time = object.at("create_time").get<std::int64_t>();
    }
    return message;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // Binary mode avoids newline translation, and istreambuf_iterator takes every byte up to the
    // end of the file.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

} // namespace

ScenarioFile ParseScenario(std::string_view text, const std::filesystem::path& base_directory)
{
    // Parsing with exceptions off returns a discarded value for malformed text instead of
    // throwing.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        throw std::runtime_error("the scenario is not valid JSON");
    }
    // All top-level keys are checked before any value is read, so an unknown key fails even when
    // every other value is right.
    OnlyKeys(root,
             {"hosts",
              "appid",
              "polls_before_scan",
              "scan_after_ms",
              "polls_before_confirm",
              "confirm_after_ms",
              "expire_at_poll",
              "avatar_file",
              "uin",
              "own_nick_name",
              "contact_count",
              "group_count",
              "without_alias",
              "without_head_image",
              "members",
              "messages",
              "chatter_every_ms",
              "chatter",
              "end_at_sync_check",
              "poll_hold_ms",
              "send_results"},
             "the scenario");
    ScenarioFile file;
    Scenario& s = file.scenario;
    // Only nlohmann exceptions are converted here; runtime errors from OnlyKeys or ReadBytes pass
    // through unchanged.
    try {
        if (root.contains("hosts")) {
            const Json& hosts = root.at("hosts");
            OnlyKeys(hosts, {"login", "qr", "web", "push"}, "hosts");
            Read(hosts, "login", file.hosts.login);
            Read(hosts, "qr", file.hosts.qr);
            Read(hosts, "web", file.hosts.web);
            Read(hosts, "push", file.hosts.push);
        }
        Read(root, "appid", s.appid);
        ReadOptional(root, "polls_before_scan", s.polls_before_scan);
        ReadMs(root, "scan_after_ms", s.scan_after);
        ReadOptional(root, "polls_before_confirm", s.polls_before_confirm);
        ReadMs(root, "confirm_after_ms", s.confirm_after);
        ReadOptional(root, "expire_at_poll", s.expire_at_poll);
        if (root.contains("avatar_file")) {
            // operator/ joins a relative name onto the scenario's directory, while an absolute
            // path replaces it.
            s.avatar = ReadBytes(base_directory / root.at("avatar_file").get<std::string>());
        }
        Read(root, "uin", s.uin);
        Read(root, "own_nick_name", s.own_nick_name);
        Read(root, "contact_count", s.contact_count);
        Read(root, "group_count", s.group_count);
        Read(root, "without_alias", s.without_alias);
        Read(root, "without_head_image", s.without_head_image);
        // A missing list iterates an empty array. Members given here are served as they are
        // instead of generated ones.
        for (const Json& item : root.value("members", Json::array())) {
            OnlyKeys(item, {"user_name", "nick_name", "alias", "head_img_url"}, "a member");
            ScenarioMember member;
            Read(item, "user_name", member.user_name);
            Read(item, "nick_name", member.nick_name);
            Read(item, "alias", member.alias);
            Read(item, "head_img_url", member.head_img_url);
            s.members.push_back(member);
        }
        for (const Json& item : root.value("messages", Json::array())) {
            s.messages.push_back(ReadMessage(item));
        }
        ReadMs(root, "chatter_every_ms", s.chatter_every);
        for (const Json& item : root.value("chatter", Json::array())) {
            s.chatter.push_back(ReadMessage(item));
        }
        ReadOptional(root, "end_at_sync_check", s.end_at_sync_check);
        ReadMs(root, "poll_hold_ms", s.poll_hold);
        for (const Json& item : root.value("send_results", Json::array())) {
            OnlyKeys(item, {"member", "ret"}, "a send result");
            // Both keys are required, since at() throws for a missing one. A later entry for the
            // same member overwrites an earlier one.
            s.send_ret_by_member[item.at("member").get<std::size_t>()] = item.at("ret").get<int>();
        }
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string("the scenario has a wrong value: ") + error.what());
    }
    return file;
}

ScenarioFile ReadScenarioFile(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    // The bytes are viewed as characters without a copy. A bare file name has an empty
    // parent_path, so avatar_file then resolves against the working directory.
    return ParseScenario(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        path.parent_path());
}

} // namespace chenglan::sim
