/*
 * Exercises HttpGetBytes against the fixture's test servers and reads back the request head each
 * server received through LastHead. The checks cover the exact HTTP/1.0 head it sends, and that it
 * returns the body whatever the status. They also cover that its cookies land in the system store,
 * which a later HttpRequest without a jar then sends. Failing inputs must give empty bytes with an
 * unanswered outcome, and a stop flag must end a read the server never answers.
 */
#include "platform/inet/http_get_bytes.h"
#include "tests/web/web_server_fixture.h"
#include "web/http_request.h"

#include <chrono>
#include <thread>

namespace chenglan {
namespace {

using HttpGetBytesTest = WebServerTest;

// Copies the bytes one for one into a string so results compare directly with string literals.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(HttpGetBytesTest, SendsTheRuntimeRequest)
{
    RequestOutcome outcome;
    EXPECT_EQ(Text(HttpGetBytes("https://wx.test/plain?x=1", nullptr, &outcome)), "hello");
    EXPECT_EQ(LastHead(), "GET /plain?x=1 HTTP/1.0\r\nHost: wx.test\r\n"
                          "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                          "Accept: */*\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_TRUE(outcome.Answered());
}

TEST_F(HttpGetBytesTest, ReturnsTheBodyWhateverTheStatus)
{
    RequestOutcome outcome;
    EXPECT_EQ(Text(HttpGetBytes("https://wx.test/error", nullptr, &outcome)), "err");
    EXPECT_EQ(outcome.HttpStatus, 500);
}

TEST_F(HttpGetBytesTest, SharesTheSystemCookieStoreWithRequestsWithoutAJar)
{
    HttpGetBytes("https://wx.test/cookies");
    HttpRequestParams params;
    params.Url = "https://wx.test/plain";
    HttpRequest(params);
    std::string head = LastHead();
    EXPECT_NE(head.find("a=1"), std::string::npos);
    EXPECT_NE(head.find("b=2"), std::string::npos);
}

TEST_F(HttpGetBytesTest, FailuresGiveTheEmptyResult)
{
    RequestOutcome outcome;
    EXPECT_TRUE(HttpGetBytes("https://wx.test/never", nullptr, &outcome).empty());
    EXPECT_FALSE(outcome.Answered());

    EXPECT_TRUE(HttpGetBytes("ftp://wx.test/plain", nullptr, &outcome).empty());
    EXPECT_FALSE(outcome.Answered());

    RefuseConnections();
    EXPECT_TRUE(HttpGetBytes("https://wx.test/plain", nullptr, &outcome).empty());
    EXPECT_FALSE(outcome.Answered());
    // A refused connection is unanswered yet still leaves a nonzero transport code in the outcome.
    EXPECT_NE(outcome.TransportCode, 0);
}

TEST_F(HttpGetBytesTest, StopFlagEndsAHangingRead)
{
    RequestOutcome outcome;
    Bytes body = StoppedOnceReceived([&outcome](StopFlag& stop) {
        return HttpGetBytes("https://wx.test/never", &stop, &outcome);
    });
    EXPECT_TRUE(body.empty());
    EXPECT_TRUE(outcome.Stopped);
}

} // namespace
} // namespace chenglan
