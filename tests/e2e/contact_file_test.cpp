#include "e2e_fixture.h"
#include "platform/files/files.h"
#include "robot/core/session_state.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

using namespace chenglan;
using namespace chenglan::testing;

// This program runs from a folder of its own: every login rewrites 1.txt beside the program,
// and other test programs log in at the same time.

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST_F(EndToEndTest, SessionStartFillsTheListWithGapsAndWritesTheAnswer)
{
    sim::Scenario scenario;
    scenario.members = {
        {"@a1", "张三", "zhangsan", "/head/a1"},
        {"@b2", "李四😀", "", ""}, // no alias and no picture: no row
        {"@c3", "王五", "", "/head/c3"},
        {"@@g4", "群聊", "", "/head/g4"},
    };
    // A file left by an earlier run must not pass for this one's.
    const std::string contactFile = GetRunDirectory() + "/1.txt";
    std::remove(contactFile.c_str());
    Start(scenario);
    LogIn();

    ASSERT_TRUE(WaitFor([this] { return RowCount() == 3; }));
    struct Row
    {
        const char* number;
        const char* nick;
        const char* alias;
        const char* user;
    } expected[] = {
        {"1", "张三", "zhangsan", "@a1"},
        {"3", "王五", "", "@c3"},
        {"4", "群聊", "", "@@g4"},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, controls::kColumnNumber), expected[row].number);
        EXPECT_EQ(Cell(row, controls::kColumnNickName), expected[row].nick);
        EXPECT_EQ(Cell(row, controls::kColumnAlias), expected[row].alias);
        EXPECT_EQ(Cell(row, controls::kColumnUserName), expected[row].user);
        EXPECT_EQ(Cell(row, controls::kColumnStatus), "");
        EXPECT_EQ(Gui().ListViewGetStateImage(controls::kContactList, row), gui::kRowUnchecked);
    }
    // The status is written after the rows: wait for it rather than race it.
    WaitFor([this] { return Caption(controls::kMainStatusLabel) == "澄岚测试号  登陆成功！"; });
    EXPECT_EQ(Caption(controls::kMainStatusLabel), "澄岚测试号  登陆成功！");

    // 1.txt holds the contact answer in GB18030, the emoji in its four-byte form.
    auto answers = Service().Requests(Endpoint::GetContact);
    ASSERT_EQ(answers.size(), 1u);
    const std::string stored = ReadFile(contactFile);
    // The answer as served, with every text's UTF-8 bytes put in their GB18030 form.
    std::string file = answers[0].answer;
    const std::pair<std::string, std::string> texts[] = {
        {"\"张三\"", "\"\xD5\xC5\xC8\xFD\""},
        {"\"李四😀\"", "\"\xC0\xEE\xCB\xC4\x94\x39\xFC\x36\""},
        {"\"王五\"", "\"\xCD\xF5\xCE\xE5\""},
        {"\"群聊\"", "\"\xC8\xBA\xC1\xC4\""},
        {"\"一切都会好起来的 ✨\"",
         "\"\xD2\xBB\xC7\xD0\xB6\xBC\xBB\xE1\xBA\xC3\xC6\xF0\xC0\xB4\xB5\xC4 \x81\x37\xBF\x38\""},
        {"\"浙江\"", "\"\xD5\xE3\xBD\xAD\""},
        {"\"杭州\"", "\"\xBA\xBC\xD6\xDD\""},
    };
    for (const auto& [utf8, gb18030] : texts) {
        ASSERT_NE(file.find(utf8), std::string::npos) << utf8;
        for (std::size_t at = file.find(utf8); at != std::string::npos; at = file.find(utf8, at)) {
            file.replace(at, utf8.size(), gb18030);
        }
    }
    EXPECT_EQ(stored, file);

    // webwxinit: 8 digits of r, a body of exactly BaseRequest; the contact list: 13 of r.
    auto init = Service().Requests(Endpoint::WebInit);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].Query("r").size(), 8u);
    nlohmann::json body = nlohmann::json::parse(init[0].body);
    EXPECT_EQ(body.size(), 1u);
    EXPECT_TRUE(body["BaseRequest"]["Uin"].is_string());
    EXPECT_EQ(answers[0].Query("r").size(), 13u);

    SessionFields session = robot().Session().Snapshot();
    EXPECT_EQ(Utf8(session.OwnNickName), "澄岚测试号");
    EXPECT_FALSE(session.SyncKeyString.empty());
    EXPECT_TRUE(Service().Problems().empty());
}
