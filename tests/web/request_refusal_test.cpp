// A request that never goes out is said so by the layer that refused it, and only then: a
// request that went out and failed on its way is not "not sent", whatever libcurl's code says.
#include "platform/inet/http_get_bytes.h"
#include "tests/web/web_server_fixture.h"
#include "web/http_request.h"
#include "web/winhttp_request.h"

#include <functional>

namespace chenglan {
namespace {

using RequestRefusalTest = WebServerTest;

struct Sender
{
    const char* name;
    std::function<RequestOutcome(const GbkText& url)> send;
};

const Sender kSenders[] = {
    {"HttpRequest",
     [](const GbkText& url) {
         RequestOutcome outcome;
         HttpRequestParams params;
         params.Url = url;
         params.Outcome = &outcome;
         HttpRequest(params);
         return outcome;
     }},
    {"HttpRequestViaWinHttp",
     [](const GbkText& url) {
         RequestOutcome outcome;
         WinHttpRequestParams params;
         params.Url = url;
         params.TimeoutSeconds = -1;
         params.Outcome = &outcome;
         HttpRequestViaWinHttp(params);
         return outcome;
     }},
    {"HttpGetBytes",
     [](const GbkText& url) {
         RequestOutcome outcome;
         HttpGetBytes(url, nullptr, &outcome);
         return outcome;
     }},
};

TEST_F(RequestRefusalTest, OnlyARequestThatNeverWentOutIsNotSent)
{
    struct Row
    {
        const char* name;
        const char* url;
        bool notSentByHttpRequest;
        bool notSentByTheOthers;
    };
    const Row table[] = {
        {"a host with user-info", "https://user@wx.test/plain", true, true},
        // WinINet's connection takes port 0 for the scheme's default; a whole URL names none.
        {"port 0", "https://wx.test:0/plain", false, true},
        {"an empty host", "https:///plain", true, true},
        // The WinHttp object is not even opened.
        {"no URL at all", "", true, true},
        {"went out, answered 500", "https://wx.test/error", false, false},
        {"went out, answer cut", "https://wx.test/partial-reset", false, false},
        // libcurl cannot read the Location: the transfer ends with the code that a URL it
        // refuses gives, after the request went out.
        {"went out, redirected to a host with a space", "https://wx.test/302/http://a%20b/", false,
         false},
    };
    for (const Row& row : table) {
        for (const Sender& sender : kSenders) {
            SCOPED_TRACE(std::string(row.name) + " through " + sender.name);
            const std::size_t before = Received().size();
            const RequestOutcome outcome = sender.send(row.url);
            const bool notSent = std::string(sender.name) == "HttpRequest"
                                     ? row.notSentByHttpRequest
                                     : row.notSentByTheOthers;
            EXPECT_EQ(outcome.NotSent, notSent) << outcome.TransportMessage;
            EXPECT_EQ(Received().size() == before, notSent);
            if (notSent) {
                EXPECT_FALSE(outcome.Answered());
                EXPECT_NE(outcome.TransportCode, 0);
                EXPECT_FALSE(outcome.TransportMessage.empty());
            }
        }
    }
}

} // namespace
} // namespace chenglan
