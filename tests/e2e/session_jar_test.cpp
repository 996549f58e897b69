// The session's jar takes the cookies of an answer only when the service's answer came whole.
#include "e2e_fixture.h"
#include "robot/core/session_state.h"
#include "robot/session_requests.h"
#include "robot/worker_context.h"
#include "tests/support/raw_http_server.h"
#include "web/http_request.h"

#include <string>

using namespace chenglan;
using namespace chenglan::testing;

// Each kind of request is sent to a raw local server once for every answer shape. The request must
// carry the old jar, the outcome must report whether the answer came whole, and the jar changes
// only for rows marked taken.
TEST_F(EndToEndTest, TheSessionJarTakesCookiesOnlyFromAWholeAnswerOfTheService)
{
    // With Content-Length 20, twenty body bytes make the answer whole and ten leave it cut.
    const std::string cookies = "Set-Cookie: wxsid=renewed; Path=/\r\n"
                                "Set-Cookie: webwx_data_ticket=renewed; Path=/\r\n"
                                "Content-Length: 20\r\n";
    const std::string head = "HTTP/1.1 200 OK\r\n" + cookies;
    struct Row
    {
        const char* name;
        std::string reply; // ended by a reset unless whole
        bool whole;
        bool taken; // its cookies enter the jar
    };
    // The 502 row is whole yet not taken, so a whole answer alone does not let its cookies in.
    const Row answers[] = {
        {"a whole answer", head + "\r\n" + std::string(20, 'x'), true, true},
        {"cut half way through the body", head + "\r\n" + std::string(10, 'x'), false, false},
        {"cut inside the header block", "HTTP/1.1 200 OK\r\nSet-Cookie: wxsid=renewed; Path=/\r\n",
         false, false},
        {"a gateway's error page",
         "HTTP/1.1 502 Bad Gateway\r\n" + cookies + "\r\n" + std::string(20, 'x'), true, false},
    };
    struct Request
    {
        const char* name;
        // A plain function pointer: the capture-less lambda and SyncCheckWithSessionJar both
        // convert to it.
        Bytes (*send)(const WorkerContext& worker, const GbkText& url, RequestOutcome* outcome);
    };
    const Request requests[] = {
        {"HttpRequest",
         [](const WorkerContext& worker, const GbkText& url, RequestOutcome* outcome) {
             return RequestWithSessionJar(worker, url, HttpMethodGet, {}, outcome);
         }},
        {"the long poll's request", &SyncCheckWithSessionJar},
    };
    Start();
    const GbkText jar = "wxsid=old; webwx_data_ticket=old";
    for (const Request& request : requests) {
        for (const Row& row : answers) {
            SCOPED_TRACE(std::string(request.name) + ", " + row.name);
            // The server gives each request the row's reply, then resets the connection unless the
            // row is whole.
            RawHttpServer server([&](const std::string&) {
                return RawHttpServer::Reply(row.reply, row.whole
                                                           ? RawHttpServer::Reply::Then::Continue
                                                           : RawHttpServer::Reply::Then::Reset);
            });
            // The jar is reset for each row, so every case starts from the same "old" cookies.
            robot().Session().Set(&SessionFields::Cookies, jar);
            // A default stop_token has no stop source, so the request is never asked to stop.
            WorkerContext worker(robot(), std::stop_token());
            RequestOutcome outcome;
            request.send(worker, "http://127.0.0.1:" + std::to_string(server.Port()) + "/x",
                         &outcome);
            ASSERT_EQ(server.Requests().size(), 1u);
            // The old jar went out whole as the Cookie header.
            EXPECT_NE(server.Requests()[0].find("\r\nCookie: " + jar + "\r\n"), std::string::npos)
                << server.Requests()[0];
            EXPECT_EQ(outcome.WholeAnswerCame(), row.whole) << outcome.TransportMessage;
            const GbkText after = robot().Session().Get(&SessionFields::Cookies);
            if (row.taken) {
                EXPECT_NE(after.find("wxsid=renewed"), GbkText::npos) << after;
                EXPECT_NE(after.find("webwx_data_ticket=renewed"), GbkText::npos) << after;
            } else {
                // Unless the row is taken, the jar must stay exactly as it was set.
                EXPECT_EQ(after, jar);
            }
        }
    }
}
