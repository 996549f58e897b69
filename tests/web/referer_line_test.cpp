#include "tests/web/web_server_fixture.h"
#include "text/text_helpers.h"
#include "web/http_request.h"
#include "web/winhttp_request.h"

#include <algorithm>
#include <functional>

namespace chenglan {
namespace {

// A URL that a request also names in its default Referer line, and the value that line must
// carry on the wire.
struct RefererCase
{
    const char* name;
    const char* url;
    const char* referer;
};

void PrintTo(const RefererCase& row, std::ostream* out)
{
    *out << row.name;
}

const RefererCase kRefererCases[] = {
    {"crlf_then_a_header", "https://wx.test/plain?a=1\r\nX-Injected: 1",
     "https://wx.test/plain?a=1%0D%0AX-Injected:%201"},
    {"bare_line_feed", "https://wx.test/plain?a=1\nX-Injected: 1",
     "https://wx.test/plain?a=1%0AX-Injected:%201"},
    {"tab", "https://wx.test/plain?a=\t1", "https://wx.test/plain?a=%091"},
    {"space_and_gbk_bytes", "https://wx.test/plain?q=a b\xD6\xD0",
     "https://wx.test/plain?q=a%20b%D6%D0"},
    {"ordinary", "https://wx.test/plain?a=1&b=%2B&c=/~", "https://wx.test/plain?a=1&b=%2B&c=/~"},
};

class RefererLineTest : public WebServerTest, public ::testing::WithParamInterface<RefererCase>
{
};

// Both request operations complete their headers alike.
TEST_P(RefererLineTest, UrlBytesStartNoHeaderLine)
{
    const std::pair<const char*, std::function<Bytes(const GbkText&)>> operations[] = {
        {"HttpRequest",
         [](const GbkText& url) {
             HttpRequestParams params;
             params.Url = url;
             return HttpRequest(params);
         }},
        {"HttpRequestViaWinHttp",
         [](const GbkText& url) {
             WinHttpRequestParams params;
             params.Url = url;
             return HttpRequestViaWinHttp(params);
         }},
    };
    for (const auto& [name, send] : operations) {
        SCOPED_TRACE(name);
        const std::size_t before = Received().size();
        const Bytes body = send(GetParam().url);
        EXPECT_EQ(std::string(body.begin(), body.end()), "hello");
        ASSERT_EQ(Received().size(), before + 1);
        const std::string head = LastHead();
        EXPECT_NE(head.find("\r\nReferer: " + std::string(GetParam().referer) + "\r\n"),
                  std::string::npos)
            << head;
        for (const std::string& line : SplitText(head, "\r\n")) {
            EXPECT_FALSE(line.starts_with("X-Injected")) << head;
            EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20;
            })) << head;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Urls, RefererLineTest, ::testing::ValuesIn(kRefererCases),
                         [](const ::testing::TestParamInfo<RefererCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace chenglan
